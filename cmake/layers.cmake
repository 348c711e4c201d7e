# The layers of src/, bottom to top, and what each may use besides itself. One table drives both
# halves of the rule: CMakeLists.txt links each folder's library to the folders listed here (and
# proves with a link of the whole archive that nothing else is needed), and check_layers.cmake
# fails the build on a quoted include of any other folder of src/.
#
# An entry is a folder, or one header of a folder (header-only, so it is included, never linked).
set(ORDOVAN_LAYERS text records analysis workspace deliverables app shell cli line)

set(ORDOVAN_USES_text "")
set(ORDOVAN_USES_records text)
set(ORDOVAN_USES_analysis text records)
set(ORDOVAN_USES_workspace text records analysis)
set(ORDOVAN_USES_deliverables text records analysis)
set(ORDOVAN_USES_app text records analysis workspace deliverables)
set(ORDOVAN_USES_shell text records analysis workspace deliverables app)
set(ORDOVAN_USES_cli text records analysis workspace deliverables app shell)
# The intake-line service stands beside the product, not on it: the store's SQLite handle, the
# signed request's rules and the transcript reader, plus the connection limits, the gate and the stop
# that both of our HTTP servers share.
set(ORDOVAN_USES_line text records analysis workspace shell/server_limits.hpp shell/server_stop.hpp
    shell/connection_gate.hpp)

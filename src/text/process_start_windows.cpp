// windows.h first: the other system headers build on its types.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#include <date/tz.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <filesystem>

#include "text/process_start.hpp"
#include "text/utf8_path.hpp"
#include "text/wide_text.hpp"

namespace ordovan::text {

std::vector<std::string> startProcess(int, char**) {
  // The C runtime would turn every "\n" written into "\r\n" and stop reading standard input at a
  // ^Z byte; the product's output is the same bytes on every system.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // A console shows what is written as UTF-8 rather than in the OEM code page.
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
  // Windows has no zone database of its own: the tzdata folder installed beside the program.
  std::wstring exe(32768, L'\0');
  exe.resize(GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size())));
  date::set_install(utf8FromPath(std::filesystem::path(exe).parent_path() / L"tzdata"));
  // argv is in the ANSI code page, which cannot hold every name; the wide command line can.
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> out;
  if (wide == nullptr) return out;
  for (int i = 1; i < count; ++i) out.push_back(utf8FromWide(wide[i]));
  LocalFree(wide);
  return out;
}

}  // namespace ordovan::text

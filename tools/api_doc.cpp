// Writes or checks docs/api.md's command table from the command table itself, so that the
// document cannot fall behind the commands the shells serve.

#include "app/api.hpp"
#include "generated_doc.hpp"

int main(int argc, char** argv) {
  return ordovan::tools::checkOrWrite(argc, argv, "ordovan_api_doc", "src/app/api.cpp",
                                      ordovan::app::withApiCommands);
}

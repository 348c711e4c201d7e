// Fills a firm workspace with generated matters for the scale benchmark:
//   make_workspace DATA_DIR CONFIG_DIR COUNT
// Written a thousand matters per transaction through the store, so the workspace has every table
// and index a real one has.
#include <cstdlib>
#include <iostream>
#include <string>

#include "support/workspace_generator.hpp"
#include "workspace/store.hpp"

int main(int argc, char** argv) {
  using namespace ordovan;
  if (argc != 4) {
    std::cerr << "usage: make_workspace DATA_DIR CONFIG_DIR COUNT\n";
    return 2;
  }
  const std::size_t count = std::stoul(argv[3]);
  try {
    workspace::WorkspaceStore store = workspace::WorkspaceStore::open(
        workspace::Locations{argv[1], argv[2]}, workspace::Workspace::firm);
    // The matters belong to the workspace's own profile, so that its exports hold them.
    bench::GeneratorOptions options;
    options.firmId = workspace::prepareWorkspace(store).id;
    bench::fillWorkspace(store, count, options);
  } catch (const std::exception& e) {
    std::cerr << "make_workspace: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

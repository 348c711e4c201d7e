// Fills a firm workspace with generated matters for the scale benchmark:
//   make_workspace DATA_DIR CONFIG_DIR COUNT
// Written a thousand matters per transaction through the store, so the workspace has every table
// and index a real one has.
#include <cstdio>
#include <cstdlib>
#include <map>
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
    workspace::WorkspaceStore store =
        workspace::WorkspaceStore::open(workspace::Locations{argv[1], argv[2]}, workspace::Workspace::firm);
    workspace::prepareWorkspace(store);
    // The generator's numbers follow jittered start times, which can meet over many years; the
    // store holds each number once, so they are issued again here in order, per year.
    std::map<std::string, int> issued;
    constexpr std::size_t kChunk = 1000;
    for (std::size_t start = 0; start < count; start += kChunk) {
      std::vector<Matter> chunk;
      for (std::size_t i = start; i < std::min(count, start + kChunk); ++i) {
        Matter m = bench::generateMatter(i);
        const std::string year = m.no.substr(3, 4);
        char no[32];
        std::snprintf(no, sizeof no, "OV-%s-%04d", year.c_str(), ++issued[year]);
        m.no = no;
        chunk.push_back(std::move(m));
      }
      store.putMatters(chunk);
    }
  } catch (const std::exception& e) {
    std::cerr << "make_workspace: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

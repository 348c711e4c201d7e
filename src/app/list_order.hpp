// The order of a workspace's matters on screen and in every list built from it: the matters
// marked New first, then all others; each part newest `createdAt` first, ties in given order.
#pragma once

#include <string>
#include <vector>

#include "records/records.hpp"
#include "workspace/store.hpp"

namespace ordovan::app {

std::vector<workspace::MatterSummary> listOrder(std::vector<workspace::MatterSummary> list,
                                                const std::vector<std::string>& newMarks);
std::vector<Matter> listOrder(std::vector<Matter> list, const std::vector<std::string>& newMarks);

}  // namespace ordovan::app

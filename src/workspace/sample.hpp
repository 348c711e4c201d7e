// The sample workspace: the fictional firm "Harbor & Vale, PLLC" and its five synthetic matters,
// written once into the sample workspace the first time it is opened.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "records/records.hpp"

namespace ordovan::workspace {

Firm sampleFirm();

// One complete sample matter. `parties` are taken in order and given ids "<matter id>-p<k>".
Matter sampleMatter(const std::string& no, const std::string& title, const std::string& area,
                    const std::string& createdAt, const std::string& status,
                    const std::string& summary, const std::vector<Party>& parties,
                    const std::pair<std::string, std::string>& nextAction);

// The five sample matters, oldest first.
std::vector<Matter> sampleMatters();

}  // namespace ordovan::workspace

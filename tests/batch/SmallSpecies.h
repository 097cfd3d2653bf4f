// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small Trees.dat for the survey program's tests: three tree types, three categories, and a
// cell without data in each tree type but one.

#include "data/SpeciesData.h"

namespace batchtest {

inline data::SpeciesData SmallSpecies() {
    data::SpeciesData s;
    s.CategoryNames = {"Champion", "Good site", "Woodland"};
    s.CategoryCount = 3;
    s.TreeTypeNames = {"Oak", "Beech", "Plane"};
    s.TreeTypeCount = 3;
    s.CoreCells = {
        {"80/2.5", "100/1.8", "0/0"}, {"70/4", "0/0", "120/3"}, {"100/6", "60/6", "0/0"}};
    return s;
}

} // namespace batchtest

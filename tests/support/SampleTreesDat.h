// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small "Trees.dat" for tests on the model: its cells give the worked figures of the method
// ('80/2.5', '100/1.8') and a cell without data ('0/0').

#include <string>

namespace testsupport {

inline std::string SampleTreesDat(const std::string& display = "less",
                                  const std::string& help = "OFF") {
    return "# Test data\r\n"
           "[Category]3,2\r\n"
           "Champion\r\n"
           "Good site\r\n"
           "Woodland\r\n"
           "[Tree types]3,1\r\n"
           "Name,Species,Champion,Good,Woodland,Picture\r\n"
           "Oak,Quercus robur,80/2.5,100/1.8,0/0,oak.png\r\n"
           "Beech,Fagus sylvatica,70/4,0/0,120/3,nc.gif\r\n"
           "Plane,Platanus x hispanica,100/6,60/6,0/0,missing.png\r\n"
           "[Date delimiters]\r\n"
           "/-.\r\n"
           "[Location]\r\n"
           "Where is the tree?\r\n"
           "[Grid]\r\n"
           "OS grid reference\r\n"
           "[Date]\r\n"
           "Today\r\n"
           "[Measure]\r\n"
           "2\r\n"
           "[Notes]\r\n"
           "Notes about this tree\r\n"
           "[More]\r\n" +
           display + "\r\n[Help]\r\n" + help + "\r\n";
}

} // namespace testsupport

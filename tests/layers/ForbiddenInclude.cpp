// SPDX-License-Identifier: GPL-3.0-or-later
// Compiled as part of one layer, with a header of a layer that it does not link: the include
// must find no file. tests/layers/CMakeLists.txt names the layer and the header.
#include VELTRUM_INCLUDED_HEADER

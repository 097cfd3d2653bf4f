# SPDX-License-Identifier: GPL-3.0-or-later
"""The data folder: Veltrum's installed sample data. What a folder's Trees.dat holds is read
by veltrum-batch itself (batch.describe)."""

import os

TREES_DAT = 'Trees.dat'


def sample_folder() -> str:
    """The sample data installed with the plugin: the plugin sits in
    <prefix>/share/qgis/python/plugins/veltrum, the data in <prefix>/share/veltrum. Run from
    the build tree (<build>/qgis/veltrum), it is the source tree's share/veltrum, which the
    build names in a module of the build tree only."""
    here = os.path.dirname(os.path.abspath(__file__))
    beside = os.path.normpath(os.path.join(here, os.pardir, os.pardir, os.pardir, os.pardir,
                                           'veltrum'))
    try:
        from .buildtree import SAMPLE_FOLDER as in_tree
    except ImportError:
        in_tree = beside
    for folder in (beside, in_tree, '/usr/share/veltrum'):
        if os.path.isfile(os.path.join(folder, TREES_DAT)):
            return folder
    return beside

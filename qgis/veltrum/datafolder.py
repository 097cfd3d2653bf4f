# SPDX-License-Identifier: GPL-3.0-or-later
"""The data folder: Veltrum's installed sample data, and the site categories that a folder's
Trees.dat lists, for the algorithm's list of categories."""

import os
from typing import List, Optional, Tuple

TREES_DAT = 'Trees.dat'


def sample_folder() -> str:
    """The sample data installed with the plugin: the plugin sits in
    <prefix>/share/qgis/python/plugins/veltrum, the data in <prefix>/share/veltrum. Run from
    the source tree (qgis/veltrum), it is the tree's share/veltrum."""
    here = os.path.dirname(os.path.abspath(__file__))
    beside = os.path.normpath(os.path.join(here, os.pardir, os.pardir, os.pardir, os.pardir,
                                           'veltrum'))
    in_tree = os.path.normpath(os.path.join(here, os.pardir, os.pardir, 'share', 'veltrum'))
    for folder in (beside, in_tree, '/usr/share/veltrum'):
        if os.path.isfile(os.path.join(folder, TREES_DAT)):
            return folder
    return beside


def categories(folder: str) -> Tuple[List[str], Optional[int]]:
    """The category names of the folder's Trees.dat, in their order, and the one the window
    selects first (an index into the names). Nothing for a file that cannot be read this far:
    the run then reports the fault in veltrum-batch's own words.

    The file's rules for this section: a line that starts with "#" or a blank is a comment,
    empty lines are skipped, the header is "[Category]N,D" (N names, D the first selected,
    counted from 1) and N value lines follow."""
    try:
        with open(os.path.join(folder, TREES_DAT), 'rb') as file:
            text = file.read(1 << 20).decode('cp1252', 'replace')
    except OSError:
        return [], None
    values = (line.rstrip('\r') for line in text.split('\n'))
    values = [line for line in values if line and not line.startswith(('#', ' '))]
    for at, line in enumerate(values):
        if not line.startswith('[Category]'):
            continue
        counts = line[len('[Category]'):].split(',')
        try:
            count, first = int(counts[0]), int(counts[1])
        except (IndexError, ValueError):
            return [], None
        names = values[at + 1:at + 1 + count]
        if not 1 <= count <= len(names) or any(name.startswith('[') for name in names):
            return [], None
        return names, first - 1 if 1 <= first <= count else None
    return [], None

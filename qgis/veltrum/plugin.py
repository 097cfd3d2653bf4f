# SPDX-License-Identifier: GPL-3.0-or-later
"""The plugin: it adds the provider to QGIS's Processing registry, and takes it away again."""

from qgis.core import QgsApplication

from .provider import VeltrumProvider


class VeltrumPlugin:
    def __init__(self, iface):
        self.iface = iface
        self.provider = None

    # qgis_process calls initProcessing alone; the desktop calls initGui, which calls it too.
    def initProcessing(self):  # noqa: N802
        if self.provider is None:
            self.provider = VeltrumProvider()
            QgsApplication.processingRegistry().addProvider(self.provider)

    def initGui(self):  # noqa: N802
        self.initProcessing()

    def unload(self):
        if self.provider is not None:
            QgsApplication.processingRegistry().removeProvider(self.provider)
            self.provider = None

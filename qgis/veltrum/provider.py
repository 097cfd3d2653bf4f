# SPDX-License-Identifier: GPL-3.0-or-later
"""The Processing provider "Veltrum": its algorithm and its settings (where veltrum-batch is,
and the data folder whose categories the algorithm lists)."""

import os

from qgis.PyQt.QtGui import QIcon
from qgis.core import QgsProcessingProvider

from .algorithm import EstimateTreeAges
from .datafolder import sample_folder

# Names of the provider's settings in Settings > Options > Processing > Providers.
PROGRAM_SETTING = 'VELTRUM_BATCH_PATH'
DATA_SETTING = 'VELTRUM_DATA_FOLDER'


def setting(name, default=''):
    try:
        from processing.core.ProcessingConfig import ProcessingConfig
    except ImportError:
        return default
    value = ProcessingConfig.getSetting(name)
    return default if value in (None, '') else str(value)


class VeltrumProvider(QgsProcessingProvider):
    def __init__(self):
        super().__init__()
        self._watching = False

    def id(self):
        return 'veltrum'

    def name(self):
        return 'Veltrum'

    def longName(self):  # noqa: N802
        return 'Veltrum: tree ages by the method of FCIN12'

    def icon(self):
        path = os.path.join(os.path.dirname(__file__), 'icon.svg')
        return QIcon(path) if os.path.isfile(path) else super().icon()

    def load(self):
        try:
            from processing.core.ProcessingConfig import ProcessingConfig, Setting, \
                settingsWatcher
        except ImportError:
            # Without the Processing plugin's settings: veltrum-batch from the PATH, the
            # sample data.
            self.refreshAlgorithms()
            return True
        ProcessingConfig.settingIcons[self.name()] = self.icon()
        ProcessingConfig.addSetting(Setting(
            self.name(), PROGRAM_SETTING,
            self.tr('veltrum-batch (the program, or its folder; empty: found on the PATH)'),
            '', valuetype=Setting.FILE))
        ProcessingConfig.addSetting(Setting(
            self.name(), DATA_SETTING,
            self.tr('Data folder whose Trees.dat the algorithm offers the categories of'),
            sample_folder(), valuetype=Setting.FOLDER))
        ProcessingConfig.readSettings()
        if not self._watching:
            # The list of categories follows the data folder of the settings.
            settingsWatcher.settingsChanged.connect(self.refreshAlgorithms)
            self._watching = True
        self.refreshAlgorithms()
        return True

    def unload(self):
        try:
            from processing.core.ProcessingConfig import ProcessingConfig, settingsWatcher
        except ImportError:
            return
        if self._watching:
            try:
                settingsWatcher.settingsChanged.disconnect(self.refreshAlgorithms)
            except TypeError:
                pass
            self._watching = False
        ProcessingConfig.removeSetting(PROGRAM_SETTING)
        ProcessingConfig.removeSetting(DATA_SETTING)

    def loadAlgorithms(self):  # noqa: N802
        self.addAlgorithm(EstimateTreeAges(
            program_setting=lambda: setting(PROGRAM_SETTING),
            data_folder=setting(DATA_SETTING, sample_folder())))

    # veltrum-batch writes files only; QGIS gives it a temporary file where the user asks for
    # a temporary layer.
    def supportsNonFileBasedOutput(self):  # noqa: N802
        return False

    def supportedOutputVectorLayerExtensions(self):  # noqa: N802
        return ['gpkg', 'shp', 'geojson', 'fgb', 'gml', 'kml', 'sqlite']

    def defaultVectorFileExtension(self, hasGeometry=True):  # noqa: N802
        return 'gpkg'

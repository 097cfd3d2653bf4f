# SPDX-License-Identifier: GPL-3.0-or-later
"""The algorithm "Estimate tree ages": veltrum-batch run on a layer of trees, its output layer
given back with the estimate's fields on every feature."""

import os
import re
import shlex
import shutil
from collections import Counter

from qgis.core import (QgsFeatureRequest, QgsProcessing, QgsProcessingAlgorithm,
                       QgsProcessingException, QgsProcessingParameterDefinition,
                       QgsProcessingParameterEnum, QgsProcessingParameterFeatureSource,
                       QgsProcessingParameterField, QgsProcessingParameterFile,
                       QgsProcessingParameterNumber,
                       QgsProcessingParameterVectorDestination, QgsVectorFileWriter,
                       QgsVectorLayer)
from qgis.PyQt.QtCore import QCoreApplication

from . import batch
from .datafolder import TREES_DAT, categories, sample_folder
from .help import HELP

# The presets as the list shows them; the first leaves the fields to the options below.
PRESET_LABELS = (
    'None: the fields named below',
    'OpenStreetMap trees (osm)',
    'New York City street trees 2015 (nyc-street-trees-2015)',
    'Paris trees, Les arbres (paris-arbres)',
)
PRESET_VALUES = ('',) + batch.PRESETS
SIZE_LABELS = ('Girth (circumference)', 'Diameter')
UNIT_LABELS = ('Feet (10.6 is 10 ft 6 in)', 'Inches', 'Centimetres', 'Millimetres', 'Metres')

# The added status field: "status", or "status_2" and on where the input has one already.
STATUS_NAME = re.compile(r'^status(_[0-9]+)?$', re.IGNORECASE)
# A refusal that names the value refused, "Unknown Tree type: Taxus baccata", is grouped by
# its reason, with the values listed.
REFUSAL_WITH_VALUE = re.compile(r'^(?P<reason>[^:]+): (?P<value>.+)$')


def tr(text):
    return QCoreApplication.translate('EstimateTreeAges', text)


def _entries(folder):
    try:
        return set(os.listdir(folder))
    except OSError:
        return set()


def _remove_unfinished(folder, before, output):
    """After Cancel: veltrum-batch, ended by SIGTERM, removes the unfinished output that it
    writes under a hidden name beside the output. Where it could not (ended before it had set
    that up), what it left of this run under that name is removed here, so that a cancelled
    run leaves nothing."""
    stem = os.path.splitext(os.path.basename(output))[0]
    for name in _entries(folder) - before:
        if not name.startswith('.' + stem):
            continue
        path = os.path.join(folder, name)
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path, ignore_errors=True)
        else:
            try:
                os.remove(path)
            except OSError:
                pass


class EstimateTreeAges(QgsProcessingAlgorithm):
    INPUT = 'INPUT'
    PRESET = 'PRESET'
    TREE_FIELD = 'TREE_FIELD'
    SIZE_FIELD = 'SIZE_FIELD'
    SIZE_KIND = 'SIZE_KIND'
    UNIT = 'UNIT'
    UNIT_FIELD = 'UNIT_FIELD'
    CATEGORY = 'CATEGORY'
    CATEGORY_FIELD = 'CATEGORY_FIELD'
    DECLINE_FIELD = 'DECLINE_FIELD'
    DATA = 'DATA'
    SPECIES_MAP = 'SPECIES_MAP'
    YEAR = 'YEAR'
    OUTPUT = 'OUTPUT'

    def __init__(self, program_setting=lambda: '', data_folder=None):
        super().__init__()
        self._program_setting = program_setting
        self._data_folder = data_folder or sample_folder()
        self._categories, self._first_category = categories(self._data_folder)

    def createInstance(self):  # noqa: N802
        return EstimateTreeAges(self._program_setting, self._data_folder)

    def name(self):
        return 'estimatetreeages'

    def displayName(self):  # noqa: N802
        return tr('Estimate tree ages')

    def group(self):
        return ''

    def groupId(self):  # noqa: N802
        return ''

    def tags(self):
        return tr('tree,age,girth,veteran,ancient,FCIN12,arboriculture,survey,veltrum').split(',')

    def shortDescription(self):  # noqa: N802
        return tr('Estimates the age of every tree of a layer from the girth of its stem')

    def shortHelpString(self):  # noqa: N802
        return tr(HELP)

    def initAlgorithm(self, config=None):  # noqa: N802
        def add(parameter, help_text, advanced=False):
            parameter.setHelp(tr(help_text))
            if advanced:
                parameter.setFlags(parameter.flags()
                                   | QgsProcessingParameterDefinition.FlagAdvanced)
            self.addParameter(parameter)

        add(QgsProcessingParameterFeatureSource(
            self.INPUT, tr('Trees'), [QgsProcessing.TypeVector]),
            'The layer of trees, one feature a tree, of any geometry (or none). Every feature '
            'comes back in the output, in order, with its geometry and attributes.')
        add(QgsProcessingParameterEnum(
            self.PRESET, tr('Field layout of a published dataset'), options=PRESET_LABELS,
            defaultValue=0),
            'A published inventory whose fields veltrum-batch knows: OpenStreetMap\'s '
            'natural=tree (circumference in metres, species, genus or taxon; give the site '
            'category), New York City\'s 2015 street tree census (tree_dbh, a diameter in '
            'inches; spc_latin) or Paris\'s "Les arbres" (circonferenceencm; genre and espece). '
            'The fields chosen below override it.')
        add(QgsProcessingParameterField(
            self.TREE_FIELD, tr('Tree field (tree type or species)'),
            parentLayerParameterName=self.INPUT, optional=True),
            'The field naming the tree: a tree type of Trees.dat (Oak), a species (Quercus '
            'robur), a common name or a genus, mapped to a tree type by the species map of the '
            'data folder. Default: the field "tree", or the preset\'s.')
        add(QgsProcessingParameterField(
            self.SIZE_FIELD, tr('Size field (girth or diameter of the stem)'),
            parentLayerParameterName=self.INPUT, optional=True),
            'The field of the stem\'s size, measured at breast height (1.3 m in FCIN12), or at '
            'the narrowest point below branches or swellings. Default: the field "girth", or '
            'the preset\'s.')
        add(QgsProcessingParameterEnum(
            self.SIZE_KIND, tr('The size is a'), options=SIZE_LABELS, defaultValue=0),
            'Girth: the circumference of the stem. Diameter: the girth is taken as pi times '
            'the diameter.')
        add(QgsProcessingParameterEnum(
            self.UNIT, tr('Unit of every size'), options=UNIT_LABELS, optional=True),
            'The unit of the sizes that do not carry their own ("310 cm", "3.1 m" and "122 in" '
            'do). Not set: the unit field below, or the field "unit", or the preset\'s.')
        add(QgsProcessingParameterField(
            self.UNIT_FIELD, tr('Unit field'),
            parentLayerParameterName=self.INPUT, optional=True),
            'A field holding each tree\'s unit (Feet, In, Cm, MM or Meters), instead of one '
            'unit for the layer.')
        add(QgsProcessingParameterEnum(
            self.CATEGORY, tr('Site category of every tree'), options=self._categories,
            optional=True),
            'The site category of every tree, as the data folder\'s Trees.dat lists them '
            '(champion tree potential, open grown, parkland, churchyard, woodland...). '
            'Not set: the category field below, or the field "category".')
        add(QgsProcessingParameterField(
            self.CATEGORY_FIELD, tr('Site category field'),
            parentLayerParameterName=self.INPUT, optional=True),
            'A field holding each tree\'s site category, by name or by its number counted from '
            '1, instead of one category for the layer.')
        add(QgsProcessingParameterField(
            self.DECLINE_FIELD, tr('Decline field (years)'),
            parentLayerParameterName=self.INPUT, optional=True),
            'A field holding the years of decline that you judge for each tree, added to the '
            'age. Default: the field "decline" where the layer has one, else none.')
        add(QgsProcessingParameterFile(
            self.DATA, tr('Data folder (Trees.dat and Species.map)'),
            behavior=QgsProcessingParameterFile.Folder, defaultValue=self._data_folder,
            optional=True),
            'The folder whose Trees.dat gives the tree types, categories and growth figures, '
            'and whose Species.map maps species to tree types. Default: the folder of the '
            'provider\'s settings, at first Veltrum\'s installed sample data.')
        add(QgsProcessingParameterFile(
            self.SPECIES_MAP, tr('Species map (instead of the data folder\'s)'),
            behavior=QgsProcessingParameterFile.File, optional=True,
            fileFilter=tr('Species maps (*.map);;All files (*)')),
            'A species map to use instead of the Species.map beside Trees.dat.', advanced=True)
        add(QgsProcessingParameterNumber(
            self.YEAR, tr('Current year (for the planting year)'),
            type=QgsProcessingParameterNumber.Integer, optional=True, minValue=1,
            maxValue=9999),
            'The year from which the planting year is counted back. Not set: this year. Set '
            'it to repeat a run with the same figures.', advanced=True)
        add(QgsProcessingParameterVectorDestination(
            self.OUTPUT, tr('Trees with their ages')),
            'The layer written: every feature of the input with the estimate\'s fields added. '
            'A temporary layer by default, or a file (GeoPackage, Shapefile, GeoJSON, '
            'FlatGeobuf, GML, KML, SpatiaLite).')

    def _field(self, parameters, name, context, source):
        fields = self.parameterAsFields(parameters, name, context)
        if not fields or not fields[0]:
            return ''
        wanted = fields[0]
        if source.fields().lookupField(wanted) < 0:
            parameter = self.parameterDefinition(name).description()
            raise QgsProcessingException(tr(
                '{0}: the layer has no field "{1}". Its fields are: {2}.').format(
                    parameter, wanted, ', '.join(source.fields().names()) or tr('none')))
        return wanted

    def _enum(self, parameters, name, context):
        if parameters.get(name) is None:
            return None
        return self.parameterAsEnum(parameters, name, context)

    def processAlgorithm(self, parameters, context, feedback):  # noqa: N802
        try:
            program = batch.find_program(self._program_setting())
        except batch.ProgramNotFound as e:
            raise QgsProcessingException(str(e))

        source = self.parameterAsSource(parameters, self.INPUT, context)
        if source is None:
            raise QgsProcessingException(self.invalidSourceError(parameters, self.INPUT))

        request = batch.Request(input_path='', output_path='', data_folder='')
        request.tree_field = self._field(parameters, self.TREE_FIELD, context, source)
        request.size_field = self._field(parameters, self.SIZE_FIELD, context, source)
        request.unit_field = self._field(parameters, self.UNIT_FIELD, context, source)
        request.category_field = self._field(parameters, self.CATEGORY_FIELD, context, source)
        request.decline_field = self._field(parameters, self.DECLINE_FIELD, context, source)
        request.size_is_diameter = self.parameterAsEnum(parameters, self.SIZE_KIND, context) == 1
        preset = self._enum(parameters, self.PRESET, context)
        if preset is not None and 0 <= preset < len(PRESET_VALUES):
            request.preset = PRESET_VALUES[preset]
        unit = self._enum(parameters, self.UNIT, context)
        if unit is not None and 0 <= unit < len(batch.UNITS):
            request.unit = batch.UNITS[unit]

        data_folder = self.parameterAsFile(parameters, self.DATA, context) or self._data_folder
        if not os.path.isdir(data_folder):
            raise QgsProcessingException(
                tr('The data folder {} does not exist.').format(data_folder))
        request.data_folder = data_folder
        category = self._enum(parameters, self.CATEGORY, context)
        if category is not None and not request.category_field:
            if not 0 <= category < len(self._categories):
                raise QgsProcessingException(tr('No site category is listed as number {}.')
                                             .format(category + 1))
            request.category = self._categories[category]
            # A data folder other than the one the list was read from may name other
            # categories; the run would refuse every tree.
            names, _ = categories(data_folder)
            folded = [name.strip().casefold() for name in names]
            if names and request.category.strip().casefold() not in folded:
                raise QgsProcessingException(tr(
                    'The site category "{0}" is not one of {1} in {2}: {3}.').format(
                        request.category, TREES_DAT, data_folder, '; '.join(names)))
        request.species_map = self.parameterAsFile(parameters, self.SPECIES_MAP, context) or ''
        if parameters.get(self.YEAR) is not None:
            request.year = self.parameterAsInt(parameters, self.YEAR, context)

        # veltrum-batch opens any file that GDAL reads; a layer of another provider, a filtered
        # layer or a selection is written to a GeoPackage first. A CSV goes through that
        # GeoPackage too: veltrum-batch reads a CSV file as a survey table, not as a layer.
        readable = [extension.lower() for extension in
                    QgsVectorFileWriter.supportedFormatExtensions() if extension.lower() != 'csv']
        request.input_path, request.layer = self.parameterAsCompatibleSourceLayerPathAndLayerName(
            parameters, self.INPUT, context, readable, 'gpkg', feedback)
        request.output_path = self.parameterAsOutputLayer(parameters, self.OUTPUT, context)
        # "Save to GeoPackage..." names a table of a GeoPackage as ogr:dbname='...' table=...;
        # veltrum-batch writes whole files.
        if re.match(r'^[a-z]+:', request.output_path) or 'dbname=' in request.output_path:
            raise QgsProcessingException(tr(
                'Save the trees with their ages to a file, or as a temporary layer: '
                'veltrum-batch writes whole files, not {}.').format(request.output_path))
        request.progress = batch.gives_progress(program)

        arguments = batch.command_line(program, request)
        feedback.pushInfo(tr('veltrum-batch command:'))
        feedback.pushCommandInfo(' '.join(shlex.quote(argument) for argument in arguments))
        if feedback.isCanceled():
            raise QgsProcessingException(tr('Cancelled before veltrum-batch started.'))

        total = source.featureCount()
        output_folder = os.path.dirname(os.path.abspath(request.output_path))
        before = _entries(output_folder)

        def on_progress(progress):
            if progress.percent is not None:
                feedback.setProgress(min(progress.percent, 100.0))
            elif total > 0:
                feedback.setProgress(min(100.0 * progress.rows / total, 100.0))

        outcome = batch.run(arguments, feedback, on_progress)
        if outcome.canceled:
            _remove_unfinished(output_folder, before, request.output_path)
            raise QgsProcessingException(tr(
                'Cancelled: veltrum-batch was ended, and no output was written.'))
        if outcome.failed_to_start:
            raise QgsProcessingException(tr('{} could not be started.').format(program))
        if outcome.crashed:
            raise QgsProcessingException(
                tr('veltrum-batch ended abnormally.') + self._quoted(outcome.messages))
        if outcome.status not in (batch.ALL_ESTIMATED, batch.SOME_REFUSED):
            raise QgsProcessingException(
                '\n'.join(outcome.messages)
                or tr('veltrum-batch failed with exit status {}.').format(outcome.status))
        for message in outcome.messages:
            feedback.pushWarning(message)
        if not os.path.exists(request.output_path):
            raise QgsProcessingException(
                tr('veltrum-batch wrote no output at {}.').format(request.output_path))

        self._report(request.output_path, source.fields().names(), feedback)
        feedback.setProgress(100)
        return {self.OUTPUT: request.output_path}

    @staticmethod
    def _quoted(messages):
        return ('\n' + '\n'.join(messages)) if messages else ''

    def _report(self, path, input_names, feedback):
        """Says how many trees were estimated and how many refused, by reason."""
        layer = QgsVectorLayer(path, 'ages', 'ogr')
        if not layer.isValid():
            feedback.pushWarning(tr('The output {} could not be read back.').format(path))
            return
        taken = {name.casefold() for name in input_names}
        added = [name for name in layer.fields().names()
                 if STATUS_NAME.match(name) and name.casefold() not in taken]
        if not added:
            return
        index = layer.fields().lookupField(added[-1])
        request = QgsFeatureRequest().setFlags(QgsFeatureRequest.NoGeometry) \
            .setSubsetOfAttributes([index])
        statuses = Counter(str(feature[index]) if feature[index] is not None else ''
                           for feature in layer.getFeatures(request))
        estimated = statuses.pop('ok', 0)
        refused = sum(statuses.values())
        feedback.pushInfo(tr('{0} trees estimated, {1} refused.').format(estimated, refused))
        reasons = {}
        for status, count in statuses.items():
            match = REFUSAL_WITH_VALUE.match(status)
            reason, value = (match['reason'], match['value']) if match else (status, None)
            entry = reasons.setdefault(reason, [0, Counter()])
            entry[0] += count
            if value is not None:
                entry[1][value] += count
        for reason, (count, values) in sorted(reasons.items(), key=lambda r: (-r[1][0], r[0])):
            line = '  {0}: {1}'.format(reason or tr('(no status)'), count)
            if values:
                line += ' ({})'.format(', '.join(
                    '{} {}'.format(value, n) if n > 1 else value
                    for value, n in sorted(values.items(), key=lambda v: (-v[1], v[0]))))
            feedback.pushInfo(line)

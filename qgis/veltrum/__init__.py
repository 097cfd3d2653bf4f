# SPDX-License-Identifier: GPL-3.0-or-later
"""Veltrum in QGIS: the Processing provider "Veltrum" and its algorithm "Estimate tree ages"."""


def classFactory(iface):  # noqa: N802 (the name QGIS looks for)
    from .plugin import VeltrumPlugin

    return VeltrumPlugin(iface)

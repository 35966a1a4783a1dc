# -*- coding: utf-8 -*-
# Copyright 2026 The Printer Settings developers

from __future__ import absolute_import, division, print_function
__metaclass__ = type


class ModuleDocFragment(object):
    # The options of every module that runs printer-settings-cli.
    DOCUMENTATION = r'''
options:
  cli_path:
    description:
      - The C(printer-settings-cli) program on the managed host, a path or a name looked up on
        C(PATH).
    type: str
    default: printer-settings-cli
  environment:
    description:
      - Environment variables for C(printer-settings-cli), added to the module's own; for
        example C(PRINTER_SETTINGS_BACKEND=emulator) with C(PRINTER_SETTINGS_PRINTERS) to reach
        emulated printers, or C(PRINTER_SETTINGS_LANG=EN) for the language of titles and
        messages.
      - The program's README lists the variables.
    type: dict
    default: {}
requirements:
  - C(printer-settings-cli) on the managed host (the Printer Settings package).
'''

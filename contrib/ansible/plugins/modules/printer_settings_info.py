#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright 2026 The Printer Settings developers

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
module: printer_settings_info
short_description: The printers of a host, their identity and current settings
version_added: 0.1.0
description:
  - Lists the Quillory printers the managed host sees, through C(printer-settings-cli), with
    each printer's port, model, serial number, mechanism and the current value of every
    readable setting; for inventories and reports. Writes nothing.
  - A printer that is offline or does not answer is listed with its C(error); it does not fail
    the task. A printer named in I(printer) that the host does not have fails it.
extends_documentation_fragment:
  - printer_settings.printers.cli
options:
  printer:
    description:
      - The printer to describe, or C(all) for every printer the host sees.
    type: str
    default: all
  values:
    description:
      - Also read the current value of every setting (one exchange per page with a USB printer,
        one per item through the printer driver otherwise).
      - With C(false) only the spooler's facts are returned and no printer is asked.
    type: bool
    default: true
attributes:
  check_mode:
    support: full
    description: The module only reads.
  diff_mode:
    support: none
    description: Nothing to compare.
seealso:
  - module: printer_settings.printers.printer_settings
author:
  - The Printer Settings developers (!UNKNOWN)
'''

EXAMPLES = r'''
- name: The printers of every branch PC
  printer_settings.printers.printer_settings_info:
  register: found

- name: Which printers still print at high speed
  ansible.builtin.debug:
    msg: "{{ item.name }} ({{ item.identity.serial }})"
  loop: "{{ found.printers | selectattr('values.PrintSpeed', 'defined') | selectattr('values.PrintSpeed', 'eq', 0) }}"
'''

RETURN = r'''
printers:
  description: One entry per printer.
  returned: always
  type: list
  elements: dict
  contains:
    name:
      description: The printer's name.
      type: str
      sample: TX-300
    port:
      description: The printer's port as the spooler names it.
      type: str
      sample: USB://Quillory/TX-300?serial=QY20240001
    online:
      description: Whether the spooler has the printer online.
      type: bool
    model:
      description: The model after the driver's name.
      type: str
    route:
      description: C(usb) (whole pages read directly) or C(driver-channel) (one item at a time through the printer driver).
      type: str
    menuVersion:
      description: The menu version of the driver's menu file; null when it is missing.
      type: int
    identity:
      description: What the printer says it is, C(model), C(serial) (empty for network printers),
        C(mechanism) and C(menuVersion).
      type: dict
      returned: when values and the printer answered
    values:
      description: Each setting's Name and raw value.
      type: dict
      returned: when values and the printer answered
      sample: {"BlackMark": 1, "PrintSpeed": 2}
    items:
      description: Each setting's C(page), C(index), C(name), C(id), C(value) and value C(title).
      type: list
      elements: dict
      returned: when values and the printer answered
    error:
      description: Why the printer's values could not be read.
      type: str
      returned: when values and the printer did not answer
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.printer_settings.printers.plugins.module_utils.printer_settings_cli import (
    CLI_ARGUMENT_SPEC, Cli, EXIT_NOT_FOUND)


def describe(cli, printer):
    """Adds the printer's identity and values, or the reason they could not be read."""
    result = cli.run(['backup', printer['name']])
    if not result.ok:
        printer['error'] = result.message()
        return
    items = result.document.get('items', [])
    printer['identity'] = result.document.get('identity', {})
    printer['items'] = items
    printer['values'] = dict((i.get('name'), i.get('value')) for i in items if i.get('name'))


def main():
    argument_spec = dict(
        printer=dict(type='str', default='all'),
        values=dict(type='bool', default=True),
    )
    argument_spec.update(CLI_ARGUMENT_SPEC)
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    cli = Cli(module)
    printers = cli.printers()
    wanted = module.params['printer']
    if wanted != 'all':
        printers = [p for p in printers if p.get('name', '').lower() == wanted.lower()]
        if not printers:
            module.fail_json(msg='no printer %s on this host' % wanted, rc=EXIT_NOT_FOUND, printers=[])
    if module.params['values']:
        for printer in printers:
            describe(cli, printer)
    module.exit_json(changed=False, printers=printers)


if __name__ == '__main__':
    main()

#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright 2026 The Printer Settings developers

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
module: printer_settings
short_description: Puts a printer's settings into a wanted state
version_added: 0.1.0
description:
  - Brings the settings of Quillory printers on the managed host to the values a task states,
    through C(printer-settings-cli). Only the items whose value differs are written, and every
    write is confirmed by reading it back, so a second run of the same task changes nothing.
  - The wanted values are either a mapping of items to values (I(settings)) or a profile file
    that C(printer-settings-cli backup) wrote (I(profile)).
  - A write the read-back does not confirm, a profile of another printer (see I(force) and
    I(clone)), and a printer that is not found or offline fail the task with the program's
    message.
  - The collection's action plugin of the same name reads I(profile) on the controller and
    stores the backups of I(backup=true) on the controller.
extends_documentation_fragment:
  - printer_settings.printers.cli
options:
  printer:
    description:
      - The printer's name as the host's spooler knows it (C(printer-settings-cli list)), or
        C(all) for every printer the host sees.
      - With C(all) each printer is handled on its own; one printer's failure does not stop the
        others, and the task fails when any of them failed.
    type: str
    required: true
  settings:
    description:
      - The wanted values, item to value. An item is a Name (any case), C(page:index) or an id
        in hex (C(0x24)); a value is a number or one of the item's value titles in any of the
        menu's languages (flag items, titles joined by C(+)).
      - Quote titles such as C("On") and C("Off"); YAML reads them unquoted as booleans, which
        the module refuses.
      - A value the item does not allow fails the task before anything is written.
    type: dict
  profile:
    description:
      - A profile file (JSON, as C(printer-settings-cli backup -o FILE) writes it) on the
        controller, looked for as C(copy) looks for its C(src) (the role's C(files) folder, then
        the playbook's). Its settings that differ from the printer's are written.
      - The profile must be of the printer's model unless I(force), and of the same serial
        number unless I(clone).
    type: path
  profile_content:
    description:
      - The profile's text itself, instead of I(profile). The action plugin fills it from
        I(profile); give it directly only to send a profile made in the play.
    type: str
  clone:
    description:
      - Accept a profile taken from another printer of the same model (another serial number).
    type: bool
    default: false
  force:
    description:
      - Accept a profile of another model; items the printer's menu does not have or allow are
        skipped.
    type: bool
    default: false
  item_by_item:
    description:
      - Write one item at a time, each read back on its own, as the option dialog writes.
      - By default the items of one page go out together (up to eight in one write) and one read
        of the page confirms them; a printer that does not answer such a write gets the rest one
        item at a time all the same (C(printers[].fallback) says why).
    type: bool
    default: false
  backup:
    description:
      - Before the first write, read every setting of the printer and return it as a profile
        (C(printers[].backup)); the action plugin saves it on the controller in I(backup_dir).
        A printer that needs no change gets no backup.
    type: bool
    default: false
  backup_dir:
    description:
      - The controller folder for the backups of I(backup=true); each goes to
        C(BACKUP_DIR/INVENTORY_HOSTNAME/PRINTER-TIME.json).
      - Default C(printer-backups); a relative path is taken from the playbook's folder.
    type: path
attributes:
  check_mode:
    support: full
    description: Reads the current values and reports what would change; writes nothing.
  diff_mode:
    support: full
    description: Shows each changed item's value before and after, one diff per printer.
notes:
  - A profile restore also keeps the program's own pre-restore backup on the managed host
    (C(printers[].backup_path)), whether or not I(backup) is set.
seealso:
  - module: printer_settings.printers.printer_settings_info
author:
  - The Printer Settings developers (!UNKNOWN)
'''

EXAMPLES = r'''
- name: Black mark on and low print speed on the counter printer
  printer_settings.printers.printer_settings:
    printer: TX-300
    settings:
      BlackMark: "On"
      PrintSpeed: 2

- name: Every printer of the branch as the head office's profile, backed up first
  printer_settings.printers.printer_settings:
    printer: all
    profile: profiles/counter-tx300.json
    clone: true
    backup: true

- name: The same against emulated printers, for a try without hardware
  printer_settings.printers.printer_settings:
    printer: Net1
    settings: {LineSpacing: 24}
    environment:
      PRINTER_SETTINGS_BACKEND: emulator
      PRINTER_SETTINGS_PRINTERS: /tmp/printers.ini
'''

RETURN = r'''
printers:
  description: One entry per printer, in the order handled.
  returned: always
  type: list
  elements: dict
  contains:
    printer:
      description: The printer's name.
      type: str
      sample: TX-300
    changed:
      description: Whether a value was written (in check mode, would be written).
      type: bool
    failed:
      description: Whether this printer failed.
      type: bool
    msg:
      description: What happened, or why it failed (the program's message).
      type: str
      sample: "TX-300: the profile is of model TX-310, the printer is a TX-300"
    rc:
      description: The exit code of C(printer-settings-cli) (0 done, 1 unconfirmed write, 2 bad input,
        3 not found or offline, 4 profile does not fit, 5 communication failure).
      type: int
    items:
      description: The items whose value differs, with C(name), C(from), C(to), C(toTitle) and
        C(status) (C(confirmed), C(mismatch), C(unconfirmed), C(not-sent), C(refused), or in
        check mode C(would-change)).
      type: list
      elements: dict
    skipped:
      description: Profile items this printer's menu does not have or allow.
      type: list
      elements: str
    fallback:
      description: Why this printer got item-by-item writes after a batched write it did not answer.
      type: str
      returned: when that happened
      sample: "page 100: the page read after the batched write brought no reply"
    backup:
      description: The printer's values before the first write, as a profile; with I(backup=true)
        when something was written.
      type: dict
      returned: when backup and a write was needed
    backup_path:
      description: The program's pre-restore backup on the managed host (profile restores).
      type: str
      returned: when a profile restore wrote
    backup_file:
      description: Where the action plugin saved I(backup) on the controller.
      type: str
      returned: when backup is returned
'''

import os

from ansible.module_utils.basic import AnsibleModule
from ansible.module_utils.common.text.converters import to_text
from ansible_collections.printer_settings.printers.plugins.module_utils.printer_settings_cli import (
    CLI_ARGUMENT_SPEC, Cli, CliResult, EXIT_DONE, EXIT_NOT_CONFIRMED)

WRITTEN = ('confirmed', 'mismatch', 'unconfirmed')


def value_arguments(module, settings):
    """ITEM=VALUE texts; booleans (YAML's reading of unquoted On/Off/Yes/No) are refused."""
    pairs = []
    for item, value in settings.items():
        if isinstance(value, bool):
            module.fail_json(msg='settings: %s: %s is a YAML boolean; quote the value title ("On", "Off") or give the number'
                             % (item, value))
        if not isinstance(value, (int, str)):
            module.fail_json(msg='settings: %s: want a number or a value title, not %r' % (item, value))
        pairs.append('%s=%s' % (item, value))
    return pairs


def item_line(name, value, title):
    if value is None:
        return '%s: (no value)\n' % name
    return '%s: %s (%s)\n' % (name, value, title) if title else '%s: %s\n' % (name, value)


def diff_of(printer, items):
    before = ''.join(item_line(i.get('name'), i.get('from'), i.get('fromTitle')) for i in items)
    after = ''.join(item_line(i.get('name'), i.get('to'), i.get('toTitle')) for i in items)
    return dict(before=before, after=after, before_header=printer, after_header=printer)


def profile_document(result):
    """A backup command's document as the profile file it stands for."""
    return dict((k, v) for k, v in result.document.items() if k not in ('command', 'exitCode'))


def take_backup(cli, printer, entry):
    result = cli.run(['backup', printer])
    if not result.ok:
        entry.update(failed=True, rc=result.rc, msg='%s: nothing written, the backup failed: %s' % (printer, result.message()))
        return False
    entry['backup'] = profile_document(result)
    return True


def apply_settings(module, cli, printer, pairs):
    """Reads the items, writes those that differ, and says what happened."""
    entry = dict(printer=printer, changed=False, failed=False, items=[], skipped=[], rc=EXIT_DONE)
    check = cli.run(['set', printer] + pairs + ['--check'])
    if not check.ok:
        entry.update(failed=True, rc=check.rc, msg='%s: %s' % (printer, check.message()))
        return entry
    differing = []
    for item in check.document.get('items', []):
        if item.get('status') != 'would-change':
            continue
        differing.append(dict(name=item.get('name'), id=item.get('id'), page=item.get('page'), index=item.get('index'),
                              **{'from': item.get('from'), 'fromTitle': item.get('fromTitle'),
                                 'to': item.get('value'), 'toTitle': item.get('valueTitle'), 'status': 'would-change'}))
    entry['items'] = differing
    if not differing:
        entry['msg'] = '%s: nothing to change' % printer
        return entry
    if module.check_mode:
        entry.update(changed=True, msg='%s: %d to change' % (printer, len(differing)))
        return entry
    if module.params['backup'] and not take_backup(cli, printer, entry):
        return entry
    # The items by page:index and the values as numbers, as the check resolved them.
    written = cli.run(['set', printer] + ['%s:%s=%s' % (i['page'], i['index'], i['to']) for i in differing]
                      + (['--item-by-item'] if module.params['item_by_item'] else []))
    if written.document.get('fallback'):
        entry['fallback'] = written.document['fallback']
    by_place = dict(((i.get('page'), i.get('index')), i) for i in written.document.get('items', []))
    for item in differing:
        done = by_place.get((item['page'], item['index']))
        if done is not None:
            item['status'] = done.get('status')
            item['readBack'] = done.get('readBack')
        else:
            item['status'] = 'not-sent'
    entry['changed'] = any(i['status'] in WRITTEN for i in differing)
    entry['rc'] = written.rc
    if written.ok:
        entry['msg'] = '%s: verified %d of %d' % (printer, len(differing), len(differing))
    else:
        entry.update(failed=True, msg='%s: %s' % (printer, written.message()))
    return entry


def restore_entry(document, rc, stderr):
    """One printer's restore document as the module's entry."""
    printer = document.get('printer', '')
    items = document.get('items', [])
    written = document.get('written', 0)
    entry = dict(printer=printer, rc=rc, items=items, skipped=document.get('skipped', []),
                 failed=rc != EXIT_DONE, changed=written > 0 or any(i.get('status') == 'would-change' for i in items))
    if document.get('backup'):
        entry['backup_path'] = document['backup']
    if document.get('fallback'):
        entry['fallback'] = document['fallback']
    if rc == EXIT_DONE:
        entry['msg'] = '%s: nothing to change' % printer if not items else '%s: %d changed' % (printer, len(items))
    elif document.get('error'):
        entry['msg'] = '%s: %s' % (printer, document['error'])
    elif rc == EXIT_NOT_CONFIRMED:
        unconfirmed = ['%s (%s, read back %s)' % (i.get('name'), i.get('status'), i.get('readBack', 'nothing'))
                       for i in items if i.get('status') not in ('confirmed', 'would-change')]
        entry['msg'] = '%s: the read-back did not confirm %s' % (printer, ', '.join(unconfirmed))
    else:
        entry['msg'] = '%s: %s' % (printer, CliResult(rc, document, stderr).message())
    return entry


def read_backup(module, entry):
    """The program's pre-restore backup file, returned as the entry's backup."""
    path = entry.get('backup_path')
    if not path:
        return
    try:
        with open(path, 'rb') as f:
            entry['backup'] = module.from_json(to_text(f.read(), errors='surrogate_or_strict'))
    except (IOError, OSError, ValueError) as e:
        module.warn('%s: the backup %s cannot be read: %s' % (entry['printer'], path, to_text(e)))


def apply_profile(module, cli, printers, all_printers):
    path = module.params['profile']
    if module.params['profile_content'] is not None:
        path = os.path.join(module.tmpdir, 'profile.json')
        with open(path, 'wb') as f:
            f.write(module.params['profile_content'].encode('utf-8'))
    options = [flag for flag, on in (('--check', module.check_mode), ('--force', module.params['force']),
                                     ('--clone', module.params['clone']),
                                     ('--item-by-item', module.params['item_by_item'])) if on]
    entries = []
    if all_printers:
        # One run for every printer: they are restored in parallel, each on its own.
        result = cli.run(['apply', path] + printers + options)
        documents = result.document.get('printers')
        if documents is None:
            module.fail_json(msg='the profile cannot be applied: %s' % result.message(), rc=result.rc)
        for document in documents:
            entries.append(restore_entry(document, document.get('exitCode', result.rc), ''))
    else:
        result = cli.run(['restore', printers[0], path] + options)
        if not result.document.get('printer'):
            result.document['printer'] = printers[0]
        entries.append(restore_entry(result.document, result.rc, result.stderr))
    if module.params['backup']:
        for entry in entries:
            read_backup(module, entry)
    return entries


def main():
    argument_spec = dict(
        printer=dict(type='str', required=True),
        settings=dict(type='dict'),
        profile=dict(type='path'),
        profile_content=dict(type='str'),
        clone=dict(type='bool', default=False),
        force=dict(type='bool', default=False),
        item_by_item=dict(type='bool', default=False),
        backup=dict(type='bool', default=False),
        backup_dir=dict(type='path'),
    )
    argument_spec.update(CLI_ARGUMENT_SPEC)
    module = AnsibleModule(
        argument_spec=argument_spec,
        mutually_exclusive=[('settings', 'profile', 'profile_content')],
        required_one_of=[('settings', 'profile', 'profile_content')],
        supports_check_mode=True,
    )
    if module.params['settings'] is not None and (module.params['clone'] or module.params['force']):
        module.fail_json(msg='clone and force are for profiles; settings are written to the printer named')
    cli = Cli(module)
    all_printers = module.params['printer'] == 'all'
    printers = cli.printer_names() if all_printers else [module.params['printer']]

    if not printers:
        entries = []
    elif module.params['settings'] is not None:
        if not module.params['settings']:
            module.fail_json(msg='settings: name at least one item')
        pairs = value_arguments(module, module.params['settings'])
        entries = [apply_settings(module, cli, printer, pairs) for printer in printers]
    else:
        entries = apply_profile(module, cli, printers, all_printers)

    result = dict(changed=any(e['changed'] for e in entries), printers=entries)
    if module._diff:
        result['diff'] = [diff_of(e['printer'], e['items']) for e in entries if e['items']]
    failed = [e for e in entries if e['failed']]
    if failed:
        module.fail_json(msg='; '.join(e['msg'] for e in failed), **result)
    result['msg'] = '; '.join(e['msg'] for e in entries) if entries else 'the host sees no printers'
    module.exit_json(**result)


if __name__ == '__main__':
    main()

# -*- coding: utf-8 -*-
# Copyright 2026 The Printer Settings developers

"""The controller's half of printer_settings: reads the profile on the controller and sends its
text with the task, and saves the backups the module returns on the controller."""

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json
import os
import re

from ansible.errors import AnsibleError, AnsibleFileNotFound
from ansible.module_utils.common.text.converters import to_bytes, to_native, to_text
from ansible.plugins.action import ActionBase

MODULE = 'printer_settings.printers.printer_settings'
# As printer-settings-cli reads profiles: a profile of every item of a menu is a few KiB.
MAX_PROFILE_BYTES = 4 * 1024 * 1024


def file_name_part(text):
    """A printer name or time as part of a file name that stays in its folder."""
    part = re.sub(r'[^A-Za-z0-9._-]+', '_', to_text(text)).strip('._')
    return part or 'printer'


class ActionModule(ActionBase):

    TRANSFERS_FILES = False

    def run(self, tmp=None, task_vars=None):
        result = super(ActionModule, self).run(tmp, task_vars)
        del tmp
        task_vars = task_vars or {}
        args = dict(self._task.args)
        backup_dir = args.get('backup_dir')
        profile = args.pop('profile', None)
        if profile is not None:
            if args.get('profile_content') is not None:
                result.update(failed=True, msg='profile and profile_content exclude each other')
                return result
            try:
                args['profile_content'] = self._read_profile(profile)
            except AnsibleError as e:
                result.update(failed=True, msg=to_text(e))
                return result

        result.update(self._execute_module(module_name=MODULE, module_args=args, task_vars=task_vars))
        if args.get('backup'):
            self._save_backups(result, backup_dir, task_vars)
        return result

    def _read_profile(self, profile):
        try:
            path = self._find_needle('files', profile)
        except AnsibleFileNotFound:
            raise AnsibleError('the profile %s is not on the controller (looked for as copy looks for its src)' % profile)
        try:
            with open(to_bytes(path, errors='surrogate_or_strict'), 'rb') as f:
                data = f.read(MAX_PROFILE_BYTES + 1)
        except (IOError, OSError) as e:
            raise AnsibleError('the profile %s cannot be read: %s' % (path, to_native(e)))
        if len(data) > MAX_PROFILE_BYTES:
            raise AnsibleError('the profile %s is larger than %d bytes' % (path, MAX_PROFILE_BYTES))
        try:
            return data.decode('utf-8')
        except UnicodeDecodeError:
            raise AnsibleError('the profile %s is not UTF-8 text' % path)

    def _save_backups(self, result, backup_dir, task_vars):
        """Each returned backup to BACKUP_DIR/HOST/PRINTER-TIME.json on the controller."""
        backup_dir = os.path.expanduser(backup_dir or 'printer-backups')
        if not os.path.isabs(backup_dir):
            backup_dir = os.path.join(self._loader.get_basedir(), backup_dir)
        host = file_name_part(task_vars.get('inventory_hostname', 'localhost'))
        for entry in result.get('printers', []):
            backup = entry.get('backup')
            if not isinstance(backup, dict):
                continue
            stamp = file_name_part(backup.get('taken', ''))
            folder = os.path.join(backup_dir, host)
            path = os.path.join(folder, '%s-%s.json' % (file_name_part(entry.get('printer', '')), stamp))
            try:
                if not os.path.isdir(folder):
                    os.makedirs(folder)
                # Written whole: a temporary file renamed over the name.
                temporary = path + '.part'
                with open(to_bytes(temporary, errors='surrogate_or_strict'), 'w', encoding='utf-8') as f:
                    json.dump(backup, f, indent=2, ensure_ascii=False)
                    f.write('\n')
                os.rename(temporary, path)
            except (IOError, OSError) as e:
                result['failed'] = True
                result['msg'] = '%s; the backup of %s cannot be saved in %s: %s' % (
                    result.get('msg', ''), entry.get('printer'), folder, to_native(e))
                continue
            entry['backup_file'] = path

# -*- coding: utf-8 -*-
# Copyright 2026 The Printer Settings developers

"""Runs printer-settings-cli with --json for the collection's modules.

The command line is always an argument list (never a shell string), so printer names, item
names and values reach the program exactly as given.
"""

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json
import os

# The program's documented exit codes.
EXIT_DONE = 0
EXIT_NOT_CONFIRMED = 1
EXIT_USAGE = 2
EXIT_NOT_FOUND = 3
EXIT_IDENTITY = 4
EXIT_COMMUNICATION = 5

# The options every module of the collection takes.
CLI_ARGUMENT_SPEC = dict(
    cli_path=dict(type='str', default='printer-settings-cli'),
    environment=dict(type='dict', default={}),
)


class CliResult:
    """One run: exit code, the JSON document (empty when there was none) and standard error."""

    def __init__(self, rc, document, stderr):
        self.rc = rc
        self.document = document
        self.stderr = stderr

    @property
    def ok(self):
        return self.rc == EXIT_DONE

    def message(self):
        """Why the run stopped: the document's error, else the program's own messages."""
        error = self.document.get('error')
        if error:
            return error
        lines = [line.replace('printer-settings-cli: ', '', 1) for line in self.stderr.splitlines() if line.strip()]
        if lines:
            return '; '.join(lines)
        return 'printer-settings-cli exited with %d' % self.rc


class Cli:
    """printer-settings-cli as the module's options name it."""

    def __init__(self, module):
        self.module = module
        path = module.params['cli_path']
        if os.sep in path:
            self.program = path
        else:
            self.program = module.get_bin_path(path, required=True)
        self.environment = dict((str(k), str(v)) for k, v in (module.params['environment'] or {}).items())

    def run(self, arguments):
        """Runs the program with these arguments and --json; never fails the module itself."""
        argv = [self.program] + [str(a) for a in arguments] + ['--json']
        rc, stdout, stderr = self.module.run_command(argv, environ_update=self.environment, check_rc=False)
        document = {}
        if stdout.strip():
            try:
                document = json.loads(stdout)
            except ValueError:
                return CliResult(rc if rc != EXIT_DONE else EXIT_COMMUNICATION, {},
                                 'printer-settings-cli wrote no JSON document: %s' % stdout.strip()[:500])
            if not isinstance(document, dict):
                document = {}
        return CliResult(rc, document, stderr)

    def printers(self):
        """The list command's entries (name, port, online, model, menuVersion, route); fails the
        module when the spooler cannot be asked."""
        result = self.run(['list'])
        if not result.ok:
            self.module.fail_json(msg='the printers cannot be listed: %s' % result.message(), rc=result.rc)
        return result.document.get('printers', [])

    def printer_names(self):
        return [p.get('name') for p in self.printers() if p.get('name')]

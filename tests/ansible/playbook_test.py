#!/usr/bin/env python3
"""The Ansible collection against emulated network printers: playbooks with the local
connection, each inventory host standing for one branch PC with its own printer.

Net1 and Net2 are TX-300 printers, Net3 a TX-310, Stubborn a TX-300 that takes set commands but
keeps its values, each a printer-emulator process on its own TCP port behind the built-in
spooler; Offline1 is declared but offline. Every wait is bounded and the
emulators are stopped whatever happens.

Usage: playbook_test.py --cli PATH --emulator PATH --source DIR
"""

import argparse
import ctypes
import glob
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PLAYBOOK_TIMEOUT_S = 300
CLI_TIMEOUT_S = 60
EMULATOR_START_TIMEOUT_S = 15

PRINTERS = [  # name, model, menu file, emulator options
    ('Net1', 'TX-300', 'TX-300_Settings.Dat', []),
    ('Net2', 'TX-300', 'TX-300_Settings.Dat', []),
    ('Net3', 'TX-310', 'TX-310_Settings.Dat', []),
    ('Stubborn', 'TX-300', 'TX-300_Settings.Dat', ['--fault-ignore-sets']),  # reads back the old values
]
HOSTS = {'branch1': 'Net1', 'branch2': 'Net2', 'branch3': 'Offline1', 'branch4': 'Net3', 'branch5': 'Stubborn'}


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def __call__(self, condition, what, detail=''):
        if condition:
            self.passed += 1
            print('ok      %s' % what)
        else:
            self.failed += 1
            print('FAILED  %s' % what)
            if detail:
                print('        %s' % str(detail)[:3000])
        return condition


def die_with_parent():
    """In the child: SIGTERM when the test driver dies, even by SIGKILL (Linux)."""
    ctypes.CDLL(None).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


class Emulators:
    """printer-emulator processes, each on a free port of the loopback."""

    def __init__(self, program, scheme, folder):
        self.program = program
        self.scheme = scheme
        self.folder = folder
        self.processes = []

    def start(self, name, model, menu, options):
        out = os.path.join(self.folder, '%s.out' % name)
        with open(out, 'w') as stdout, open(os.path.join(self.folder, '%s.err' % name), 'w') as stderr:
            process = subprocess.Popen([self.program, '--menu', os.path.join(self.scheme, menu), '--model', model,
                                        '--tcp', '127.0.0.1:0', '--log', self.log(name)] + options,
                                       stdout=stdout, stderr=stderr, stdin=subprocess.DEVNULL,
                                       preexec_fn=die_with_parent)
        self.processes.append(process)
        deadline = time.monotonic() + EMULATOR_START_TIMEOUT_S
        while time.monotonic() < deadline:
            with open(out) as f:
                line = f.readline()
            if line.startswith('listening ') and line.endswith('\n'):
                return int(line.split(':')[-1])
            if process.poll() is not None:
                break
            time.sleep(0.05)
        raise RuntimeError('the emulator for %s did not start listening' % name)

    def log(self, name):
        """The printer's log: one JSON object a line for every frame it received and reply it sent."""
        return os.path.join(self.folder, '%s.log' % name)

    def item_reads(self, name):
        """How many single-item reads the printer has received so far."""
        with open(self.log(name)) as f:
            entries = [json.loads(line) for line in f if line.strip()]
        return sum(1 for e in entries if e.get('type') == 'frame' and e.get('note', '').startswith('read 1 of 1 '))

    def stop(self):
        for process in self.processes:
            if process.poll() is None:
                process.terminate()
        for process in self.processes:
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait(timeout=10)


class Rig:
    def __init__(self, args, folder):
        self.args = args
        self.folder = folder
        self.scheme = os.path.join(args.source, 'resources', 'Scheme')
        self.emulators = Emulators(args.emulator, self.scheme, folder)
        self.cli_env = {}
        self.run_count = 0

    def start(self):
        ini = ''
        drivers = os.path.join(self.folder, 'drivers', '3')
        os.makedirs(drivers)
        for name, model, menu, options in PRINTERS:
            port = self.emulators.start(name, model, menu, options)
            ini += '[Printer %s]\nPort=SOCKET://127.0.0.1:%d\nDriver=Quillory %s\nOffline=0\n\n' % (name, port, model)
            shutil.copy(os.path.join(self.scheme, menu), os.path.join(drivers, '%s_Settings.Dat' % model))
        ini += '[Printer Offline1]\nPort=SOCKET://127.0.0.1:1\nDriver=Quillory TX-300\nOffline=1\n'
        with open(os.path.join(self.folder, 'printers.ini'), 'w') as f:
            f.write(ini)
        self.cli_env = {
            'PRINTER_SETTINGS_BACKEND': 'emulator',
            'PRINTER_SETTINGS_PRINTERS': os.path.join(self.folder, 'printers.ini'),
            'PRINTER_SETTINGS_DRIVERS': os.path.join(self.folder, 'drivers'),
            'PRINTER_SETTINGS_LANG': 'EN',
            'HOME': os.path.join(self.folder, 'home'),
            'XDG_STATE_HOME': os.path.join(self.folder, 'state'),
            'XDG_RUNTIME_DIR': os.path.join(self.folder, 'runtime'),
        }
        for key in ('home', 'state', 'runtime'):
            os.makedirs(os.path.join(self.folder, key), mode=0o700)

        collection = os.path.join(self.folder, 'collections', 'ansible_collections', 'printer_settings', 'printers')
        shutil.copytree(os.path.join(self.args.source, 'contrib', 'ansible'), collection,
                        ignore=shutil.ignore_patterns('__pycache__', '*.pyc'))
        inventory = {'all': {'vars': {'ansible_connection': 'local',
                                      'ansible_python_interpreter': '{{ ansible_playbook_python }}'},
                             'hosts': dict((host, {'printer': printer}) for host, printer in HOSTS.items())}}
        with open(os.path.join(self.folder, 'hosts.json'), 'w') as f:
            json.dump(inventory, f)

    def cli(self, *arguments):
        env = dict(os.environ)
        env.update(self.cli_env)
        run = subprocess.run([self.args.cli] + list(arguments) + ['--json'], env=env, capture_output=True, text=True,
                             timeout=CLI_TIMEOUT_S, stdin=subprocess.DEVNULL)
        return run.returncode, json.loads(run.stdout) if run.stdout.strip() else {}, run.stderr

    def value(self, printer, item):
        rc, document, stderr = self.cli('get', printer, item)
        if rc != 0:
            return 'get failed (%d): %s' % (rc, stderr)
        return document['items'][0]['value']

    def playbook(self, name, target, extra=None, options=()):
        """Runs a playbook; its exit code and each host's result of its one task."""
        self.run_count += 1
        variables = {'target': target, 'cli_options': {'cli_path': self.args.cli, 'environment': self.cli_env}}
        variables.update(extra or {})
        variables_file = os.path.join(self.folder, 'vars%d.json' % self.run_count)
        with open(variables_file, 'w') as f:
            json.dump(variables, f)
        env = dict(os.environ)
        env.update({
            'ANSIBLE_COLLECTIONS_PATH': os.path.join(self.folder, 'collections'),
            'ANSIBLE_HOME': os.path.join(self.folder, 'ansible-home'),
            'ANSIBLE_LOCAL_TEMP': os.path.join(self.folder, 'ansible-local'),
            'ANSIBLE_REMOTE_TEMP': os.path.join(self.folder, 'ansible-remote'),
            'ANSIBLE_CALLBACK_PLUGINS': os.path.join(self.args.source, 'tests', 'ansible', 'callback_plugins'),
            'ANSIBLE_STDOUT_CALLBACK': 'results_json',
            'ANSIBLE_NOCOLOR': '1',
            'ANSIBLE_RETRY_FILES_ENABLED': '0',
            'ANSIBLE_CONFIG': os.path.join(self.folder, 'no-ansible.cfg'),
        })
        command = ['ansible-playbook', '-i', os.path.join(self.folder, 'hosts.json'),
                   '-e', '@' + variables_file, os.path.join(self.args.source, 'tests', 'ansible', name)] + list(options)
        run = subprocess.run(command, env=env, capture_output=True, text=True, timeout=PLAYBOOK_TIMEOUT_S,
                             cwd=self.folder, stdin=subprocess.DEVNULL)
        try:
            report = json.loads(run.stdout)
            results = report['plays'][0]['tasks'][0]['hosts']
        except (ValueError, KeyError, IndexError):
            raise RuntimeError('%s gave no JSON report (exit %d):\n%s\n%s' % (name, run.returncode, run.stdout, run.stderr))
        return run.returncode, results, run.stderr


def scenario(rig, check):
    wanted = {'BlackMark': 'On', 'PrintSpeed': 2}
    check(rig.value('Net1', 'BlackMark') == 0 and rig.value('Net1', 'PrintSpeed') == 1,
          'the emulated printers start at BlackMark Off, PrintSpeed Standard')

    rc, results, _ = rig.playbook('settings.yml', 'branch1,branch2,branch3,branch5', {'wanted': wanted})
    for host in ('branch1', 'branch2'):
        r = results.get(host, {})
        check(r.get('changed') is True and not r.get('failed'), 'first run: %s changed' % host, r)
    for printer in ('Net1', 'Net2'):
        check(rig.value(printer, 'BlackMark') == 1 and rig.value(printer, 'PrintSpeed') == 2,
              'first run: %s holds the wanted values' % printer,
              (rig.value(printer, 'BlackMark'), rig.value(printer, 'PrintSpeed')))
    offline = results.get('branch3', {})
    check(offline.get('failed') is True and 'offline' in offline.get('msg', ''),
          'an offline printer fails only its own task, with the program\'s message', offline)
    stubborn = results.get('branch5', {})
    check(stubborn.get('failed') is True and 'BlackMark: wrote 1 but the printer reads back 0' in stubborn.get('msg', ''),
          'a write the read-back does not confirm fails with the program\'s message', stubborn)
    check(rc != 0, 'the run with a failed host exits non-zero', rc)

    rc, results, _ = rig.playbook('settings.yml', 'branch1,branch2', {'wanted': wanted})
    check(rc == 0 and all(results.get(h, {}).get('changed') is False for h in ('branch1', 'branch2')),
          'second run: nothing changed', (rc, results))

    rc, results, _ = rig.playbook('settings.yml', 'branch1', {'wanted': {'BlackMark': 'Off', 'PrintSpeed': 2}},
                                  ['--check', '--diff'])
    r = results.get('branch1', {})
    diff = (r.get('diff') or [{}])[0]
    check(rc == 0 and r.get('changed') is True, 'check mode reports the change', r)
    check('BlackMark: 1 (On)' in diff.get('before', '') and 'BlackMark: 0 (Off)' in diff.get('after', '')
          and 'PrintSpeed' not in diff.get('before', ''), 'diff mode shows the changed item before and after', diff)
    check(rig.value('Net1', 'BlackMark') == 1, 'check mode wrote nothing')

    backups = os.path.join(rig.folder, 'controller-backups')
    rc, results, _ = rig.playbook('settings.yml', 'branch2', {'wanted': {'PrintSpeed': 0}, 'take_backup': True,
                                                              'backup_dir': backups})
    r = results.get('branch2', {})
    saved = glob.glob(os.path.join(backups, 'branch2', 'Net2-*.json'))
    check(rc == 0 and r.get('changed') is True and rig.value('Net2', 'PrintSpeed') == 0, 'a write with backup', r)
    if check(len(saved) == 1, 'the backup taken before the write is on the controller', saved):
        with open(saved[0]) as f:
            before = dict((i['name'], i['value']) for i in json.load(f)['items'])
        check(before.get('PrintSpeed') == 2 and before.get('BlackMark') == 1, 'the backup holds the values before', before)

    rc, results, _ = rig.playbook('settings.yml', 'branch1', {'wanted': {'BlackMark': True}})
    r = results.get('branch1', {})
    check(r.get('failed') is True and 'quote' in r.get('msg', ''), 'an unquoted On (a YAML boolean) is refused', r)

    rc, results, _ = rig.playbook('settings.yml', 'branch1', {'wanted': {'PrintSpeed': 7}})
    r = results.get('branch1', {})
    check(r.get('failed') is True and 'PrintSpeed' in r.get('msg', ''), 'a value the item does not allow fails', r)

    # The head office's profile: Net1 as it is now.
    profile = os.path.join(rig.folder, 'head-office.json')
    code, _, stderr = rig.cli('backup', 'Net1', '-o', profile)
    check(code == 0, 'the profile is taken from Net1', stderr)
    rc, results, _ = rig.playbook('profile.yml', 'branch2,branch4', {'profile_file': profile, 'backup_dir': backups})
    r = results.get('branch2', {})
    check(r.get('changed') is True and not r.get('failed') and rig.value('Net2', 'PrintSpeed') == 2,
          'the profile is written where it differs', r)
    wrong = results.get('branch4', {})
    check(wrong.get('failed') is True and 'the profile is of model TX-300' in wrong.get('msg', ''),
          'a profile of another model fails with the identity message', wrong)
    check(len(glob.glob(os.path.join(backups, 'branch2', 'Net2-*.json'))) == 2,
          'the pre-restore backup is fetched to the controller')
    rc, results, _ = rig.playbook('profile.yml', 'branch2', {'profile_file': profile + '.missing', 'backup_dir': backups})
    r = results.get('branch2', {})
    check(r.get('failed') is True and 'not on the controller' in r.get('msg', ''), 'a profile missing on the controller fails', r)
    rc, results, _ = rig.playbook('profile.yml', 'branch2', {'profile_file': profile, 'backup_dir': backups})
    check(rc == 0 and results.get('branch2', {}).get('changed') is False, 'the profile again: nothing changed', results)

    rc, results, _ = rig.playbook('all.yml', 'branch1', {'wanted': {'PrintSpeed': 0}}, ['--check'])
    r = results.get('branch1', {})
    entries = dict((e.get('printer'), e) for e in r.get('printers', []))
    check(r.get('failed') is True and set(entries) == {'Net1', 'Net2', 'Net3', 'Offline1', 'Stubborn'},
          'printer: all handles every printer and fails for the offline one', r)
    check(all(entries.get(p, {}).get('changed') is True for p in ('Net1', 'Net2', 'Net3', 'Stubborn')),
          'printer: all in check mode: each online printer would change', entries)
    check(rig.value('Net1', 'PrintSpeed') == 2 and rig.value('Net3', 'PrintSpeed') != 0, 'printer: all in check mode wrote nothing')

    rc, results, _ = rig.playbook('info.yml', 'branch1')
    r = results.get('branch1', {})
    found = dict((p.get('name'), p) for p in r.get('printers', []))
    check(rc == 0 and set(found) == {'Net1', 'Net2', 'Net3', 'Offline1', 'Stubborn'}, 'info lists every printer of the host', r)
    net3 = found.get('Net3', {})
    check(net3.get('identity', {}).get('model') == 'TX-310' and found.get('Net1', {}).get('values', {}).get('BlackMark') == 1,
          'info gives identity and current values', found)
    check('offline' in found.get('Offline1', {}).get('error', ''), 'info names the offline printer\'s error',
          found.get('Offline1'))

    # item_by_item: each item written and read back on its own. The module's check and the two
    # gets below read the items one at a time; the writes add one read each (a batch adds none).
    before = rig.emulators.item_reads('Net1')
    rc, results, _ = rig.playbook('settings.yml', 'branch1', {'wanted': {'BlackMark': 'Off', 'PrintSpeed': 1},
                                                              'item_by_item': True})
    r = results.get('branch1', {})
    check(rc == 0 and r.get('changed') is True and rig.value('Net1', 'BlackMark') == 0 and rig.value('Net1', 'PrintSpeed') == 1,
          'item_by_item writes the settings', r)
    check(rig.emulators.item_reads('Net1') - before == 2 + 2 + 2, 'item_by_item reads each write back on its own',
          rig.emulators.item_reads('Net1') - before)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--cli', required=True)
    parser.add_argument('--emulator', required=True)
    parser.add_argument('--source', required=True)
    args = parser.parse_args()
    args.cli, args.emulator, args.source = (os.path.abspath(p) for p in (args.cli, args.emulator, args.source))
    if shutil.which('ansible-playbook') is None:
        print('SKIPPED: ansible-playbook is not installed')
        return 77
    # ctest's time-out ends the driver with SIGTERM: the emulators are stopped on the way out.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit('stopped by SIGTERM'))
    folder = tempfile.mkdtemp(prefix='ps-ansible-')
    rig = Rig(args, folder)
    check = Checks()
    try:
        rig.start()
        scenario(rig, check)
    except (RuntimeError, subprocess.TimeoutExpired, OSError, ValueError) as e:
        check(False, 'the scenario ran to its end', e)
    finally:
        rig.emulators.stop()
    print('%d passed, %d failed' % (check.passed, check.failed))
    if check.failed == 0:
        shutil.rmtree(folder, ignore_errors=True)
    else:
        print('kept for a look: %s' % folder)
    return 0 if check.failed == 0 else 1


if __name__ == '__main__':
    sys.exit(main())

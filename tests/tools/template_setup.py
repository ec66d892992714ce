#!/usr/bin/python3
# Types and sets up every entry of the template libraries with the program's
# own driver (vxcalc) under each force field and lists the entries whose
# set-up stops or lacks parameters, with the first missing rows.
#
#     /usr/bin/python3 tests/tools/template_setup.py --vxcalc build/native/bench/vxcalc [--ff qfx mmff94]
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

LIBRARIES = ['rings', 'aa', 'su', 'nu', 'fg', 'ts', 'orgmet', 'hetero']


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--vxcalc', required=True)
    ap.add_argument('--ff', nargs='+', default=['qfx', 'mmff94'])
    ap.add_argument('--data', default=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'data'))
    ap.add_argument('--rows', type=int, default=2, help='missing rows shown per entry')
    args = ap.parse_args()
    bad_total = 0
    with tempfile.TemporaryDirectory() as tmp:
        for ff in args.ff:
            for lib in LIBRARIES:
                path = os.path.join(tmp, lib + '.vrx')   # the driver picks the reader by extension
                shutil.copy(os.path.join(args.data, lib + '.sst'), path)
                out = subprocess.run([args.vxcalc, '--ff', ff, '--all', '--params', '--json', path],
                                     capture_output=True, text=True).stdout
                records = [json.loads(l) for l in out.splitlines() if l.startswith('{')]
                # Rows a parameter file marks as estimated are there: voran.err
                # names each one used, and those lines are no missing row.
                for r in records:
                    r['missing'] = '\n'.join(m for m in (r.get('missing') or '').splitlines()
                                              if not m.strip().startswith('Estimated '))
                bad = [r for r in records if 'error' in r or r.get('missing')]
                bad_total += len(bad)
                print('%-7s %-7s %3d entries, %3d set up complete' % (ff, lib, len(records), len(records) - len(bad)))
                for r in bad:
                    miss = [m for m in (r.get('missing') or '').splitlines() if m.strip()]
                    what = r.get('error', '').strip() or 'set up with rows missing'
                    print('    %-16s %s; %d missing rows%s' % (r.get('name'), what, len(miss),
                          ''.join('\n        ' + m.strip() for m in miss[:args.rows])))
    return 1 if bad_total else 0


if __name__ == '__main__':
    sys.exit(main())

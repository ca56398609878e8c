
import sys, urllib.parse
bad = 0
for line in open(sys.argv[1], encoding='utf-8'):
    fields = line.rstrip('\n').split('\t')
    ours = [tuple(bytes.fromhex(h).decode('utf-8') for h in f.split(':')) for f in fields[1:]]
    theirs = sorted(urllib.parse.parse_qsl(fields[0], keep_blank_values=True),
                    key=lambda kv: kv[0].encode('utf-8'))
    if ours != theirs:
        bad += 1
        print('differs:', fields[0], ours, theirs)
sys.exit(1 if bad else 0)

#!/usr/bin/env python3
# Another program busy on the same disk: writes 4 MiB to FILE and syncs it, again and again,
# until it is ended. Every sync of another file on that file system then waits its turn.
#
#   sync_loop.py FILE
import os
import sys

block = b"\xa5" * (1 << 20)
while True:
    with open(sys.argv[1], "wb") as f:
        for _ in range(4):
            f.write(block)
        f.flush()
        os.fsync(f.fileno())

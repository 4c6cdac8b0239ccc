"""Runs the screen reader Orca and writes every utterance it speaks to a file, one a line, as
soon as it is spoken (its own debug file is written in blocks, so a waiting test would not see
the last lines).

usage: orca_speech.py SPEECH_FILE ORCA_ARGUMENTS...
"""
import logging
import runpy
import sys


class OneLine(logging.Formatter):
    def format(self, record):
        return super().format(record).replace("\r", "").replace("\n", " | ")


def main():
    handler = logging.FileHandler(sys.argv[1], mode="w", encoding="utf-8")
    handler.setFormatter(OneLine("%(message)s"))
    # Orca logs each utterance as "SPEECH OUTPUT: '...'" to its logger named "speech".
    logging.getLogger("speech").addHandler(handler)
    sys.argv = ["orca"] + sys.argv[2:]
    runpy.run_path("/usr/bin/orca", run_name="__main__")


main()

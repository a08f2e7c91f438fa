"""Prints one section of each INI file as sorted "key=value" lines, followed by
a line "--", read with Python's own configparser, so the engine's writer is
checked by an independent reader. Usage: ini_section.py SECTION FILE..."""
import configparser
import sys


def main():
    section = sys.argv[1]
    for path in sys.argv[2:]:
        parser = configparser.ConfigParser(interpolation=None, strict=True)
        parser.optionxform = str
        with open(path, encoding="latin-1") as f:
            parser.read_file(f)
        for key in sorted(parser[section]):
            print(f"{key}={parser[section][key]}")
        print("--")


if __name__ == "__main__":
    main()

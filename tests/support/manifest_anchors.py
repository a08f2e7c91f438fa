"""Lists the tarn_key anchors of an HTML page, one a line, in page order.

Usage: manifest_anchors.py PAGE

Read with Python's own HTML parser, independently of the engine's, so that a
page the manifest writes is seen as a browser-like reader sees it.
"""

import sys
from html.parser import HTMLParser


class AnchorLister(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.anchors = []

    def handle_starttag(self, tag, attrs):
        if tag != "a":
            return
        for name, value in attrs:
            if name == "tarn_key":
                self.anchors.append(value if value is not None else "")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    lister = AnchorLister()
    with open(sys.argv[1], encoding="latin-1") as page:
        lister.feed(page.read())
    lister.close()
    for anchor in lister.anchors:
        print(anchor)


if __name__ == "__main__":
    main()

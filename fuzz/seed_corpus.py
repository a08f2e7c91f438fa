"""Writes a fuzz target's seed inputs into its corpus folder."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def write_corpus(target, seeds, folder=None):
    """seeds maps file names to bytes; folder defaults to the target's corpus."""
    folder = folder or os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)

"""Outputs that are whole or absent: a package is written beside its final
name and renamed into place only when complete, so an interrupted or failed
build never leaves a truncated file where a good one is expected."""
import contextlib
import os


@contextlib.contextmanager
def written_whole(output):
    """Yields the path to write OUTPUT's bytes to; renames it to OUTPUT when
    the block ends normally and removes it when the block raises."""
    partial = os.path.abspath(output) + ".partial"
    try:
        yield partial
        os.replace(partial, output)
    except BaseException:
        if os.path.exists(partial):
            os.remove(partial)
        raise

# What failed, as Python sees it: each kind of failure raised as the
# built-in exception of its kind (FileNotFoundError, OSError, ValueError,
# MemoryError) and still as citra.ReadError / citra.PairError / citra.Error,
# with the tool's message and its error_kind; the rows carry error_kind as
# the tool's JSON does.
import errno
import pickle

import numpy as np
import pytest
from PIL import Image

import citra


@pytest.fixture(scope="module")
def files(tmp_path_factory):
    root = tmp_path_factory.mktemp("kinds")
    rng = np.random.default_rng(3)
    Image.fromarray(rng.integers(0, 256, (12, 16, 3), dtype=np.uint8)).save(root / "a.png")
    Image.fromarray(rng.integers(0, 256, (12, 15, 3), dtype=np.uint8)).save(root / "narrow.png")
    Image.fromarray(rng.integers(0, 65536, (12, 16), dtype=np.uint16)).save(root / "deep.png")
    Image.fromarray(rng.integers(0, 256, (64, 64, 3), dtype=np.uint8)).save(root / "whole.bmp")
    whole = (root / "whole.bmp").read_bytes()
    (root / "cut.bmp").write_bytes(whole[:54 + 64 * 64 * 3 // 2])  # half the rows
    (root / "garbage.png").write_bytes(b"x" * 200)
    (root / "folder.png").mkdir()
    return root


# (what is called, the kind, the built-in class, the family, not this family)
CASES = [
    ("load missing.png", "input_output", FileNotFoundError, citra.ReadError, citra.PairError),
    ("load folder.png", "input_output", OSError, citra.ReadError, FileNotFoundError),
    ("load garbage.png", "decode", ValueError, citra.ReadError, OSError),
    ("load cut.bmp", "cut_short", ValueError, citra.ReadError, OSError),
    ("histogram missing.png", "input_output", FileNotFoundError, citra.ReadError, citra.PairError),
    ("compare a.png missing.png", "input_output", FileNotFoundError, citra.PairError, citra.ReadError),
    ("compare a.png garbage.png", "decode", ValueError, citra.PairError, citra.ReadError),
    ("compare a.png narrow.png", "refused", ValueError, citra.PairError, citra.ReadError),
    ("measure a.png missing.png", "input_output", FileNotFoundError, citra.PairError, citra.ReadError),
    ("measure whole.bmp cut.bmp", "cut_short", ValueError, citra.PairError, OSError),
    ("measure a.png narrow.png", "refused", ValueError, citra.PairError, OSError),
    ("detect missing.png", "input_output", FileNotFoundError, citra.ReadError, citra.PairError),
    ("detect garbage.png", "decode", ValueError, citra.ReadError, OSError),
    ("detect deep.png", "refused", ValueError, citra.Error, citra.ReadError),
    ("ssim_map a.png narrow.png", "refused", ValueError, citra.PairError, OSError),
    ("diff a.png narrow.png", "refused", ValueError, citra.PairError, OSError),
]


def call(files, text):
    name, *operands = text.split()
    return getattr(citra, name)(*[str(files / o) for o in operands])


@pytest.mark.parametrize("text, kind, builtin, family, other", CASES, ids=[c[0] for c in CASES])
def test_each_kind_is_raised_as_its_builtin_and_its_family(files, text, kind, builtin, family, other):
    with pytest.raises(builtin) as raised:
        call(files, text)
    error = raised.value
    assert isinstance(error, family) and isinstance(error, citra.Error)
    assert not isinstance(error, other)
    assert error.kind == kind
    # The message as it was: no "[Errno 2]" in front of it.
    assert str(error) == error.args[0] and not str(error).startswith("[Errno")
    if builtin is FileNotFoundError:
        assert error.errno == errno.ENOENT
    if hasattr(error, "row"):
        assert error.row["error"] == str(error) and error.row["error_kind"] == kind


@pytest.mark.parametrize("text", [c[0] for c in CASES if c[0].split()[0] in ("compare", "measure", "detect")])
def test_the_kind_is_the_tools(files, cli, text):
    name, *operands = text.split()
    paths = [str(files / o) for o in operands]
    status, lines = cli(name, *paths)
    assert status == 1
    errors = "row" if name == "compare" else "return"
    row = getattr(citra, name)(*paths, errors=errors)
    assert row["error_kind"] == lines[-1]["error_kind"]
    assert row["error"] == lines[-1]["error"]
    # In the JSON line, right after error.
    keys = list(lines[-1])
    assert keys[keys.index("error") + 1] == "error_kind"


def test_a_measured_row_has_no_kind(files):
    row = citra.measure(str(files / "a.png"), str(files / "a.png"))
    assert row["error"] is None and row["error_kind"] is None
    assert list(row)[-1] == "error_kind"
    assert "error_kind" not in citra.compare(str(files / "a.png"), str(files / "a.png"))


def test_reading_an_array_raises_the_families_as_before():
    with pytest.raises(citra.PairError) as raised:
        citra.measure(np.zeros((4, 4), np.uint8), np.zeros((4, 5), np.uint8))
    assert isinstance(raised.value, ValueError) and raised.value.kind == "refused"
    with pytest.raises(ValueError):  # detect of a 16-bit array: a plain citra.Error
        citra.detect(np.zeros((8, 8), np.uint16))


def test_an_error_survives_pickling_with_its_kind(files):
    with pytest.raises(citra.ReadError) as raised:
        citra.load(files / "missing.png")
    again = pickle.loads(pickle.dumps(raised.value))
    assert type(again) is type(raised.value) is citra.FileNotFoundReadError
    assert str(again) == str(raised.value) and again.kind == "input_output"


def test_the_classes_derive_from_their_family_and_builtin():
    for family, short in ((citra.Error, "CitraError"), (citra.ReadError, "ReadError"), (citra.PairError, "PairError")):
        for builtin in (FileNotFoundError, OSError, ValueError, MemoryError):
            cls = getattr(citra, builtin.__name__[:-len("Error")] + short)
            assert issubclass(cls, family) and issubclass(cls, builtin), cls
            assert cls.__module__ == "citra"

"""The archive library against other zip programs: what it writes, unzip and
Python's zipfile test whole; what zipfile writes as a stream (data
descriptors, after each entry's data), it reads.

check_with_other_readers.py ZIP_TOOL WORK_FOLDER
"""
import io
import os
import subprocess
import sys
import zipfile

tool, work = sys.argv[1], sys.argv[2]
os.makedirs(work, exist_ok=True)

ours = os.path.join(work, "ours.zip")
subprocess.run([tool, "write", ours], check=True)
tested = subprocess.run(["unzip", "-t", ours], capture_output=True, text=True, errors="replace")
print(tested.stdout)
assert tested.returncode == 0 and "No errors detected" in tested.stdout, tested.stderr
with zipfile.ZipFile(ours) as archive:
    assert archive.testzip() is None
    names = archive.namelist()
    assert names == ["report.txt", "empty.txt", "dumps/K\u00e4se.dmp", "scenario/camera.scenario"], names
    assert archive.read("report.txt") == b"camera 0: connected\r\ncamera 1: not connected\r\n"
    assert [info.date_time for info in archive.infolist()] == [(2024, 5, 17, 13, 45, 30)] * 4


class Stream(io.RawIOBase):
    """A file zipfile cannot seek in, so that it writes data descriptors."""

    def __init__(self, file):
        self.file = file

    def writable(self):
        return True

    def write(self, data):
        return self.file.write(data)


theirs = os.path.join(work, "theirs.zip")
with open(theirs, "wb") as file, zipfile.ZipFile(Stream(file), "w") as archive:
    archive.writestr("notes/K\u00e4se.txt", "x" * 5000, compress_type=zipfile.ZIP_DEFLATED)
    archive.writestr("plain.txt", "stored text", compress_type=zipfile.ZIP_STORED)
with zipfile.ZipFile(theirs) as archive:
    assert all(info.flag_bits & 0x08 for info in archive.infolist())
read = subprocess.run([tool, "read", theirs], capture_output=True, text=True)
assert read.returncode == 0, read.stderr
assert read.stdout == "notes/K\u00e4se.txt 5000\nplain.txt 11\n", read.stdout
print("unzip and zipfile read ours; ours reads zipfile's")

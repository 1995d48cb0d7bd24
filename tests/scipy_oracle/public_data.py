"""The public recordings that the oracle scripts read (real R-R files from
public repositories, kept outside the repository in VESK_DATA_DIR; see the
README's Data section).

require(folder) returns the folder, or ends the script: with status 77,
which CTest counts as skipped, when the folder is missing, or with status 1
when CI=true is set, so that CI never passes by skipping."""

import os
import sys

SKIPPED = 77


def require(folder):
    if os.path.isdir(folder):
        return folder
    message = f"public data not found at {folder}: see README"
    if os.environ.get("CI", "").lower() in ("true", "1", "yes"):
        print(f"{message} (CI=true: this test may not be skipped)", file=sys.stderr)
        sys.exit(1)
    print(message, file=sys.stderr)
    sys.exit(SKIPPED)

"""The Dask example: parts fitted partition by partition on a local cluster of 2 worker processes
equal the serial run to the bit."""

import os
import sys
from pathlib import Path

import numpy as np
import pytest

EXAMPLES = Path(__file__).resolve().parents[2] / "python" / "examples"
UNDER_SANITIZERS = "asan" in os.environ.get("LD_PRELOAD", "")

pytestmark = pytest.mark.skipif(UNDER_SANITIZERS, reason="worker processes are not run under the sanitizers")
distributed = pytest.importorskip("dask.distributed", reason="python3-distributed is not installed (scripts/setup.sh)")
dd = pytest.importorskip("dask.dataframe")
pd = pytest.importorskip("pandas")

sys.path.insert(0, str(EXAMPLES))
import fit_parts_on_dask as example  # noqa: E402


@pytest.fixture(scope="module")
def client():
    # the worker processes import the package and the example as this process does
    os.environ["PYTHONPATH"] = os.pathsep.join(filter(None, [os.environ.get("PYTHONPATH"), str(EXAMPLES)]))
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                                  silence_logs=40) as cluster, distributed.Client(cluster) as connected:
        yield connected


def test_parts_fitted_on_the_cluster_equal_the_serial_run(client):
    rows = example.measured_parts(3000, points_per_part=50, seed=7)
    rows.loc[rows["part"] == 11, ["x", "y"]] = np.nan  # a part that fails: its row says so
    serial = example.fit_partition(rows)
    frame = dd.from_pandas(rows, npartitions=6)
    circles = client.compute(example.fit_parts(frame, threads=2)).result()
    assert len(client.scheduler_info()["workers"]) == 2
    assert circles.index.is_unique and len(circles) == 3000
    pd.testing.assert_frame_equal(circles.sort_index(), serial.sort_index(), check_exact=True)
    assert serial.loc[11, "status"] < 0 and np.isnan(serial.loc[11, "r"])
    assert (serial.drop(index=11)["status"] == 0).all()

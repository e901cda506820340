"""Fitting a large collection of parts on a Dask cluster with korfit.fit_many.

The measurements are rows (part, x, y). Grouped by part, each partition of
the Dask DataFrame holds whole parts; each partition is fitted with one
fit_many call (its threads fit the partition's parts in parallel) and gives
one row per part. The serial run is the same function on the whole frame.

    from dask.distributed import Client
    client = Client("tcp://scheduler:8786")     # your cluster; LocalCluster() on one machine
    circles = fit_parts(dask_frame).compute()

Run as a script, it fits generated parts on a local cluster of 2 workers.
"""

from __future__ import annotations

import numpy as np
import pandas as pd

import korfit

COLUMNS = {"cx": float, "cy": float, "r": float, "rms": float, "accepted": bool, "status": np.int32}


def fit_partition(frame: pd.DataFrame, threads: int | None = None, **options) -> pd.DataFrame:
    """One circle per part of a pandas frame with columns part, x, y (rows of a part together)."""
    # a fixed order within each part, however the rows were distributed: the
    # same sums in the same order, so the same bits as the serial run
    frame = frame.sort_values(["part", "x", "y"], kind="stable")
    parts = frame["part"].to_numpy()
    starts = np.flatnonzero(np.r_[True, parts[1:] != parts[:-1]]) if len(parts) else np.zeros(0, dtype=np.int64)
    offsets = np.r_[starts, len(parts)]
    points = np.ascontiguousarray(frame[["x", "y"]].to_numpy(dtype=np.float64))
    fits = korfit.fit_many("circle", points, offsets, threads=threads, **options)
    result = pd.DataFrame({"cx": fits["center"][:, 0], "cy": fits["center"][:, 1], "r": fits["radius"],
                           "rms": fits["rms"], "accepted": fits["accepted"], "status": fits["status"]},
                          index=pd.Index(parts[starts], name="part"))
    return result.astype(COLUMNS)


def fit_parts(frame, **options):
    """The circles of every part of a Dask DataFrame (part, x, y): whole parts per partition, one
    fit_many per partition, as a lazy Dask DataFrame indexed by part."""
    import dask.dataframe as dd

    by_part = frame.set_index("part", sorted=False).reset_index()
    meta = pd.DataFrame({name: pd.Series(dtype=kind) for name, kind in COLUMNS.items()},
                        index=pd.Index([], name="part", dtype=frame["part"].dtype))
    return dd.map_partitions(fit_partition, by_part, meta=meta, **options)


def measured_parts(count: int, points_per_part: int = 100, seed: int = 1) -> pd.DataFrame:
    """Rows (part, x, y) of `count` noisy circular parts, shuffled."""
    generator = np.random.default_rng(seed)
    centres = generator.uniform(-1e3, 1e3, (count, 2))
    radii = generator.uniform(1.0, 50.0, count)
    angles = generator.uniform(0.0, 2.0 * np.pi, (count, points_per_part))
    x = centres[:, :1] + radii[:, None] * np.cos(angles) + generator.normal(0.0, 1e-3, angles.shape)
    y = centres[:, 1:] + radii[:, None] * np.sin(angles) + generator.normal(0.0, 1e-3, angles.shape)
    frame = pd.DataFrame({"part": np.repeat(np.arange(count), points_per_part), "x": x.ravel(), "y": y.ravel()})
    return frame.sample(frac=1.0, random_state=seed).reset_index(drop=True)


if __name__ == "__main__":
    import dask.dataframe as dd
    from dask.distributed import Client, LocalCluster

    rows = measured_parts(10_000)
    with LocalCluster(n_workers=2, threads_per_worker=1) as cluster, Client(cluster):
        circles = fit_parts(dd.from_pandas(rows, npartitions=8)).compute()
    print(circles.describe())

from typing import List, Tuple

import numpy as np
import numpy.typing as npt

class Params:
    ma: List[int]
    macd_fast: int
    macd_slow: int
    macd_signal: int
    kdj_n: int
    kdj_m1: int
    kdj_m2: int
    rsi: List[int]
    boll_n: int
    boll_width: float
    def __init__(self) -> None: ...

def compute(name: str, high: npt.NDArray[np.float64], low: npt.NDArray[np.float64],
            close: npt.NDArray[np.float64], params: Params) -> List[Tuple[str, npt.NDArray[np.float64]]]: ...

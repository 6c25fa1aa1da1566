// vavazav._indicators: the indicators of the chart and the exporter over the columns of a bars
// frame. The package's vavazav/indicators.py turns them into DataFrames.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "analysis/indicators.h"
#include "platform/float_widening.h"

namespace py = pybind11;

namespace vavazav::python {
namespace {

// A frame of bars() holds each stored float32 as the double of its shortest text; the chart and
// the exporter compute over the float32 widened exactly. A column whose every value is such a
// text goes back to the exact widening, so that the numbers are the chart's to the last bit; any
// other column (a user's own prices) is taken as it is.
std::vector<double> Prices(
    const py::array_t<double, py::array::c_style | py::array::forcecast>& a) {
  const double* p = a.data();
  const auto n = static_cast<size_t>(a.size());
  std::vector<double> out(p, p + n);
  for (double& v : out) {
    if (std::isnan(v)) continue;
    const auto narrow = static_cast<float>(v);
    if (platform::WidenShortest(narrow) != v) return std::vector<double>(p, p + n);
    v = narrow;
  }
  return out;
}

py::list Compute(const std::string& name, const py::array_t<double>& high,
                 const py::array_t<double>& low, const py::array_t<double>& close,
                 const analysis::Params& params) {
  analysis::Indicator indicator{};
  if (!analysis::IndicatorFromName(name, indicator)) throw py::value_error("no indicator " + name);
  if (high.size() != close.size() || low.size() != close.size())
    throw py::value_error("high, low and close must be of one length");
  const std::vector<double> h = Prices(high), l = Prices(low), c = Prices(close);
  std::vector<analysis::Line> lines;
  {
    py::gil_scoped_release released;
    lines = analysis::Compute(indicator, {h, l, c}, params);
  }
  py::list out;
  for (analysis::Line& line : lines) {
    py::array_t<double> values(static_cast<py::ssize_t>(line.values.size()));
    std::copy(line.values.begin(), line.values.end(), values.mutable_data());
    out.append(py::make_tuple(line.name, values));
  }
  return out;
}

}  // namespace
}  // namespace vavazav::python

PYBIND11_MODULE(_indicators, m) {
  using vavazav::analysis::Params;
  py::class_<Params>(m, "Params")
      .def(py::init<>())
      .def_readwrite("ma", &Params::ma)
      .def_readwrite("macd_fast", &Params::macd_fast)
      .def_readwrite("macd_slow", &Params::macd_slow)
      .def_readwrite("macd_signal", &Params::macd_signal)
      .def_readwrite("kdj_n", &Params::kdj_n)
      .def_readwrite("kdj_m1", &Params::kdj_m1)
      .def_readwrite("kdj_m2", &Params::kdj_m2)
      .def_readwrite("rsi", &Params::rsi)
      .def_readwrite("boll_n", &Params::boll_n)
      .def_readwrite("boll_width", &Params::boll_width);
  m.def("compute", &vavazav::python::Compute, py::arg("name"), py::arg("high"), py::arg("low"),
        py::arg("close"), py::arg("params"),
        "The lines of one indicator as (name, float64 array) pairs; NaN where none.");
}

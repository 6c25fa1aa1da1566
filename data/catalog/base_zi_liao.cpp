/*
 * Keeps a market's session times and computed window stamps in two parallel arrays that every
 * series of the market shares. The session count must be set first, because until then reads give
 * 0 and writes are dropped.
 */
#include "data/catalog/base_zi_liao.h"

namespace vavazav::data::catalog {

TBaseZiLiao::~TBaseZiLiao() {
  sessions_.clear();
  windows_.clear();
  // Drops only this context's reference; another holder of the file set keeps it alive.
  files_.reset();
  switch_.reset();
}

int32_t TBaseZiLiao::GetCloseStamp(int32_t n) {
  return InRange(n) ? windows_[Slot(n)].CloseStamp : 0;
}
int32_t TBaseZiLiao::GetWindowEnd(int32_t n) {
  return InRange(n) ? windows_[Slot(n)].WindowEnd : 0;
}
int32_t TBaseZiLiao::GetOpenStamp(int32_t n) {
  return InRange(n) ? windows_[Slot(n)].OpenStamp : 0;
}
int32_t TBaseZiLiao::GetWindowStart(int32_t n) {
  return InRange(n) ? windows_[Slot(n)].WindowStart : 0;
}

void TBaseZiLiao::SetCloseTime(int32_t n, int32_t value) {
  if (InRange(n)) sessions_[Slot(n)].CloseTime = value;
}
void TBaseZiLiao::SetOpenTime(int32_t n, int32_t value) {
  if (InRange(n)) sessions_[Slot(n)].OpenTime = value;
}
void TBaseZiLiao::SetCloseStamp(int32_t n, int32_t value) {
  if (InRange(n)) windows_[Slot(n)].CloseStamp = value;
}
void TBaseZiLiao::SetWindowEnd(int32_t n, int32_t value) {
  if (InRange(n)) windows_[Slot(n)].WindowEnd = value;
}
void TBaseZiLiao::SetOpenStamp(int32_t n, int32_t value) {
  if (InRange(n)) windows_[Slot(n)].OpenStamp = value;
}
void TBaseZiLiao::SetWindowStart(int32_t n, int32_t value) {
  if (InRange(n)) windows_[Slot(n)].WindowStart = value;
}

void TBaseZiLiao::SetSessionCount(int32_t n) {
  // Zero or a negative count leaves the existing sessions in place.
  if (n <= 0) return;
  sessions_.resize(static_cast<size_t>(n));
  // Must match the resize above, since InRange tests only sessions_ before windows_ is indexed.
  // Growing from 2 to 4 keeps sessions 1 and 2.
  windows_.resize(static_cast<size_t>(n));
}

}  // namespace vavazav::data::catalog

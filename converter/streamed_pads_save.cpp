/*
 * Passes scan callbacks to a stream over a temporary save and holds back the first Failure, so
 * that the scan goes on. The sheet opens the save, elements follow, and only Finish commits it,
 * whether or not SyncAhead ran before. Once failure_ is set, the stream and the save are gone and
 * later guarded steps do nothing.
 */
#include "converter/streamed_pads_save.h"

namespace dwg {

template <typename Step>
void StreamedPadsSave::Guarded(Step&& step) {
  if (failure_) return;
  try {
    step();
  } catch (const Failure& failure) {
    failure_ = failure;
    // Built on the save's sink, so it goes before the save.
    stream_.reset();
    save_.reset();  // the temporary file goes at once; the target stays as it was
  }
}

void StreamedPadsSave::Open() {
  if (stream_ || failure_) return;
  Guarded([&] { stream_.emplace(save_.emplace(fileName_, ledger_).Sink()); });
  openFailed_ = failure_.has_value();
}

void StreamedPadsSave::ThrowIfNotOpened() {
  if (openFailed_) throw *failure_;
}

void StreamedPadsSave::SheetDecoded(const SheetSize& sheet) {
  Open();
  Guarded([&] { stream_->SheetDecoded(sheet); });
}

void StreamedPadsSave::ElementDecoded(const DecodedElement& element, std::string_view text) {
  Guarded([&] { stream_->ElementDecoded(element, text); });
}

void StreamedPadsSave::SyncAhead() noexcept {
  if (!stream_ || failure_ || written_ || ahead_) return;
  try {
    Guarded([&] { stream_->Finish(); });
  } catch (...) {  // no memory: Finish throws it, where a failure is said
    ahead_ = std::current_exception();
    return;
  }
  written_ = !failure_;
  if (save_) save_->SyncAhead();
}

void StreamedPadsSave::Finish(FolderSyncs* folders) {
  // Opens the save here if no sheet was ever reported.
  Open();
  if (ahead_) std::rethrow_exception(ahead_);
  if (failure_) throw *failure_;
  if (!written_) stream_->Finish();
  written_ = true;
  save_->Commit(folders);
}

}  // namespace dwg

/*
 * Filters the host's callbacks by operation name, passes the allowed ones to the sink and keeps a
 * bounded list of error lines for the others until takeRefusals collects them.
 */
#include "engine/host/host_bridge.h"

#include <algorithm>

namespace horde {

namespace {
constexpr size_t kShownNameBytes = 80;  // of a refused operation's name
}

void HostBridge::allowCallbacks(std::vector<std::string> operations) {
  allowed_ = std::move(operations);
}

void HostBridge::deliver(std::string object, std::string operation, std::string argument) {
  // An unset list lets everything through, while a list that is set but empty refuses every
  // operation.
  if (allowed_ && std::find(allowed_->begin(), allowed_->end(), operation) == allowed_->end()) {
    refuse(operation);
    return;
  }
  if (sink_) sink_(std::move(object), std::move(operation), std::move(argument));
}

void HostBridge::refuse(std::string_view operation) {
  std::string line = "host callback '";
  line += operation.substr(0, kShownNameBytes);
  if (operation.size() > kShownNameBytes) line += "...";
  line += "' refused: the host may call only";
  for (const std::string& op : *allowed_) line += " " + op;
  std::lock_guard lock(refusedMutex_);
  // The 65th uncollected refusal and later ones only raise the counter, which takeRefusals turns
  // into one closing line.
  if (refused_.size() < kMaxPendingRefusals)
    refused_.push_back(std::move(line));
  else
    ++refusedUntold_;
}

std::vector<std::string> HostBridge::takeRefusals() {
  std::lock_guard lock(refusedMutex_);
  std::vector<std::string> out;
  // The swap empties the stored list, so no line is told twice.
  out.swap(refused_);
  if (refusedUntold_ > 0) {
    out.push_back("host callbacks: " + std::to_string(refusedUntold_) +
                  " more refused callbacks not shown");
    refusedUntold_ = 0;
  }
  return out;
}

}  // namespace horde

#pragma once
// An advertisement service as the skin registry declares it (Modules::adsInter). Nothing in the
// game implements or calls it yet.
#include <string>

namespace horde {

class AdsInterface {
 public:
  virtual ~AdsInterface() = default;

  virtual bool HaveDisplayAds() = 0;
  virtual bool ErrorDisplayAds() = 0;
  virtual bool WatchDisplayAds() = 0;
  virtual bool CloseDisplayAds() = 0;
  virtual bool HaveVideoAds() = 0;
  virtual bool ErrorVideoAds() = 0;
  virtual bool WatchVideoAds() = 0;
  virtual bool CloseVideoAds() = 0;
  virtual void ShowDisplayAds(std::string nameCallback) = 0;
  virtual void ShowVideoAds(std::string nameCallback) = 0;
  virtual void RequestDisplayAds() = 0;
  virtual void RequestVideoAds() = 0;
  virtual void ResetCallbackVideo() = 0;
  virtual std::string GetCallbackVideo() = 0;
};

}  // namespace horde

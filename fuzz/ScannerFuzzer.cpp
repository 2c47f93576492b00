// The response scanner on arbitrary replies, checked against a literal model of the scanning rules
// (search from the front, drop the front: slow but obviously right). The loop must end, agree
// with the model byte for byte, stay in bounds (the sanitizers) and do work linear in the reply.
//
// Input: byte 0 chooses the shape of the case.
//   bit 0: markers taken from the input (lengths 1..6) instead of the song and picture markers
//   bit 1: two replies, the first scanned only partly (a run after a run)
// then, with bit 0, two length bytes and the start and end marker bytes; with bit 1, two bytes
// giving where the first reply ends; the rest is reply text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "CandidateListing.h"
#include "ResponseScanner.h"
#include "ScannerModel.h"
#include "WorkCounter.h"

namespace {

using zorvane::fuzz::Counted;
using zorvane::testing::ScannerModel;

// One scanner for every input, as the program has one for every run.
zorvane::ResponseScanner scanner;

[[noreturn]] void Fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "scanner fault: %s %.*s\n", what, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

// After every value: the same amount left (cheap); after a whole reply: the same bytes left.
void ExpectSameLength(const ScannerModel& model) {
  if (scanner.ResponseText.Length() != model.Text().size()) Fail("ResponseText's length differs");
  if (scanner.ResponseText.View().size() != model.Text().size()) Fail("View differs from Length");
}

void ExpectSameText(const ScannerModel& model) {
  ExpectSameLength(model);
  if (scanner.ResponseText.View() != model.Text()) Fail("ResponseText differs from the rules");
}

struct MarkerSet {
  std::string_view presenceKey;
  std::string_view start;
  std::string_view end;
};

// The two steps of a run that consume the reply: at most one song, then pictures while present.
// Stops after maxValues values (a partly scanned reply); returns the number of ExtractValue calls.
std::size_t Scan(ScannerModel& model, const MarkerSet& song, const MarkerSet& picture,
                 std::size_t maxValues) {
  std::size_t values = 0;
  auto take = [&](const MarkerSet& m) {
    std::string got = Counted([&] { return scanner.ExtractValue(m.start, m.end); });
    std::string want = model.ExtractValue(m.start, m.end);
    if (got != want) Fail("value differs from the rules:", got);
    ExpectSameLength(model);
    ++values;
  };
  bool songPresent = Counted([&] { return scanner.Present(song.presenceKey); });
  if (songPresent != model.Present(song.presenceKey)) Fail("song presence differs");
  if (songPresent && values < maxValues) take(song);
  while (values < maxValues) {
    bool present = Counted([&] { return scanner.Present(picture.presenceKey); });
    if (present != model.Present(picture.presenceKey)) Fail("picture presence differs");
    if (!present) break;
    // Every value removes at least this much, or empties the text: the loop ends.
    std::size_t before = model.Text().size();
    take(picture);
    std::size_t minimum = picture.start.size() - 1 + picture.end.size();
    if (!model.Text().empty() && before - model.Text().size() < minimum) Fail("no progress");
  }
  ExpectSameText(model);
  return values;
}

// The one-pass picture loop that a run uses, after the song: the pictures and the text left that
// the rules give for the same reply.
void ExpectOnePassSame(std::string_view reply, const MarkerSet& song, const MarkerSet& picture) {
  ScannerModel model;
  model.Assign(reply);
  scanner.ResponseText.Assign(std::string(reply));
  if (model.Present(song.presenceKey)) {
    model.ExtractValue(song.start, song.end);
    scanner.ExtractValue(song.start, song.end);
  }
  zorvane::StringList list;
  scanner.ExtractEveryValue({picture.presenceKey, picture.start, picture.end}, list);
  std::size_t taken = 0;
  while (model.Present(picture.presenceKey)) {
    const std::string want = model.ExtractValue(picture.start, picture.end);
    if (taken >= list.size() || list[taken] != want) Fail("one-pass value differs:", want);
    ++taken;
  }
  if (taken != list.size()) Fail("the one-pass loop took more values than the rules");
  ExpectSameText(model);
  scanner.ResponseText.Clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.empty()) return 0;
  const unsigned shape = static_cast<unsigned char>(input[0]);
  input.remove_prefix(1);

  MarkerSet song{zorvane::kSongMarkers.presenceKey, zorvane::kSongMarkers.start,
                 zorvane::kSongMarkers.end};
  MarkerSet picture{zorvane::kPictureMarkers.presenceKey, zorvane::kPictureMarkers.start,
                    zorvane::kPictureMarkers.end};
  if (shape & 1u) {
    if (input.size() < 2) return 0;
    std::size_t startLength = 1 + static_cast<unsigned char>(input[0]) % 6;
    std::size_t endLength = 1 + static_cast<unsigned char>(input[1]) % 6;
    input.remove_prefix(2);
    if (input.size() < startLength + endLength) return 0;
    std::string_view start = input.substr(0, startLength);
    std::string_view end = input.substr(startLength, endLength);
    input.remove_prefix(startLength + endLength);
    // Like the product's keys: the start marker without its last byte.
    std::string_view key = start.size() > 1 ? start.substr(0, start.size() - 1) : start;
    song = {key, start, end};
    picture = {key, start, end};
  }
  std::string_view first;
  std::size_t firstValues = 0;
  if (shape & 2u) {
    if (input.size() < 2) return 0;
    std::size_t cut =
        (static_cast<unsigned char>(input[0]) << 8 | static_cast<unsigned char>(input[1]));
    input.remove_prefix(2);
    cut %= input.size() + 1;
    first = input.substr(0, cut);
    input.remove_prefix(cut);
    firstValues = (shape >> 2) % 8;
  }

  ScannerModel model;
  std::size_t calls = 0;
  zorvane::fuzz::ResetWork();
  if (shape & 2u) {
    scanner.ResponseText.Assign(std::string(first));
    model.Assign(first);
    ExpectSameText(model);
    calls += Scan(model, song, picture, firstValues);
    scanner.ResponseText.Clear();
    model.Assign({});
    ExpectSameText(model);
    if (Counted([&] {
          return scanner.Present(song.presenceKey) || scanner.Present(picture.presenceKey);
        })) {
      Fail("a key is present in an empty text");
    }
  }
  scanner.ResponseText.Assign(std::string(input));
  model.Assign(input);
  ExpectSameText(model);
  calls += Scan(model, song, picture, SIZE_MAX);
  const std::size_t bytesExamined = zorvane::fuzz::WorkBytes();
  scanner.ResponseText.Clear();

  // A whole scan examines each byte a bounded number of times per marker, plus a little per
  // call; a scan that searches the rest of the reply again for every value breaks this bound
  // on any reply with many entries.
  const std::size_t replyBytes = first.size() + input.size();
  const std::size_t bound = 40 * replyBytes + 64 * (calls + 1);
  if (bytesExamined > bound) {
    std::fprintf(stderr, "scanner fault: %zu bytes examined for %zu reply bytes, %zu values\n",
                 bytesExamined, replyBytes, calls);
    std::abort();
  }
  // The counter must see the scanner's searches, or the bound above proves nothing: a key that
  // is absent from a reply longer than itself cannot be ruled out without looking.
  ScannerModel fresh;
  fresh.Assign(input);
  if (bytesExamined == 0 && input.size() > song.presenceKey.size() &&
      fresh.Find(song.presenceKey) == 0) {
    Fail("the scanner's searches are not counted");
  }
  // With every candidate listing this processor can run.
  static const auto listings = zorvane::scan::CandidateListings();
  for (const std::string_view listing : listings) {
    const std::string_view before = zorvane::scan::UseCandidateListing(listing);
    ExpectOnePassSame(input, song, picture);
    zorvane::scan::UseCandidateListing(before);
  }
  return 0;
}

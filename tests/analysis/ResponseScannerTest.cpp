#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CandidateListing.h"
#include "ResponseScanner.h"
#include "ScannerModel.h"

namespace zorvane {
namespace {

using namespace std::string_literals;

using testing::ScannerModel;

class ResponseScannerTest : public ::testing::Test {
 protected:
  ResponseScanner scanner;
};

// Takes pictures the way a run does. Every value removes at least nine bytes, so the loop ends
// by itself; the cap catches a scanner that stops removing text.
template <typename Take, typename IsPresent>
std::vector<std::string> TakeAll(Take take, IsPresent present) {
  std::vector<std::string> values;
  for (int guard = 0; present(); ++guard) {
    if (guard > 100'000) {
      ADD_FAILURE() << "picture loop does not end";
      break;
    }
    values.push_back(take());
  }
  return values;
}

std::vector<std::string> TakePictures(ResponseScanner& scanner) {
  return TakeAll([&] { return scanner.ExtractValue(kPictureMarkers.start, kPictureMarkers.end); },
                 [&] { return scanner.Present(kPictureMarkers.presenceKey); });
}

TEST_F(ResponseScannerTest, WorkedExample) {
  scanner.ResponseText.Assign("<m song=\"a.mp3\" >\r\n<p path=\" b.jpg \" />\r\n");
  EXPECT_EQ(scanner.ExtractValue(kSongMarkers.start, kSongMarkers.end), "a.mp3");
  // The CR after the song's end marker went with it.
  EXPECT_EQ(scanner.ResponseText.View(), "\n<p path=\" b.jpg \" />\r\n");
  EXPECT_EQ(scanner.ExtractValue(kPictureMarkers.start, kPictureMarkers.end), "b.jpg");
  EXPECT_EQ(scanner.ResponseText.View(), "\n");
}

struct ExtractCase {
  const char* name;
  std::string reply;
  Markers markers;
  std::string value;
  std::string rest;
};

TEST_F(ResponseScannerTest, ExtractValueCases) {
  const ExtractCase cases[] = {
      {"empty reply", "", kSongMarkers, "", ""},
      {"start marker at the very first byte", "song=\"a\" >xy", kSongMarkers, "a", "y"},
      // S missing: length(S) - 1 bytes go, the value is what stands before the first E.
      {"start marker broken by a space", "<p path= \"x.jpg\" />\r\nmore", kPictureMarkers,
       "th= \"x.jpg", "\nmore"},
      // E missing: an empty value, and length(E) bytes go.
      {"song end marker without its space", "x song=\"a.mp3\">\r\n", kSongMarkers, "", "p3\">\r\n"},
      {"neither marker", "abcdefghijkl", kPictureMarkers, "", "jkl"},
      {"blanks and control bytes around the value", "path=\"\t \x01 a b \r\n\0\" />!rest"s,
       kPictureMarkers, "a b", "rest"},
      {"high bytes at the ends stay", "path=\"\xa1\xfe a \xa1\" />\r\n", kPictureMarkers,
       "\xa1\xfe a \xa1", "\n"},
      {"empty value", "path=\"\" />\r\n", kPictureMarkers, "", "\n"},
      {"end marker directly at the end of the reply", "path=\"a\" />", kPictureMarkers, "a", ""},
      {"picture end marker without its space runs on to the next one",
       "path=\"a.jpg\"/>\r\n<p path=\"b.jpg\" />\r\n", kPictureMarkers,
       "a.jpg\"/>\r\n<p path=\"b.jpg", "\n"},
      {"a match may start on the second byte of a double-byte character",
       "\xb0sog\xa1song=\"v\" >\r\n", kSongMarkers, "v", "\n"},
      {"markers are case-sensitive", "SONG=\"v\" >\r\n", kSongMarkers, "\"v", "\n"},
  };
  for (const ExtractCase& c : cases) {
    SCOPED_TRACE(c.name);
    scanner.ResponseText.Assign(c.reply);
    EXPECT_EQ(scanner.ExtractValue(c.markers.start, c.markers.end), c.value);
    EXPECT_EQ(scanner.ResponseText.View(), c.rest);
  }
}

TEST_F(ResponseScannerTest, PresentCases) {
  struct Case {
    std::string text;
    std::string_view key;
    bool present;
  };
  const Case cases[] = {
      {"", "song=", false},
      {"song=\"a\" >", "song=", false},  // at the very first byte: counts as absent
      {" song=\"a\" >", "song=", true},
      {"song=song=", "song=", false},  // the leftmost occurrence decides
      {"x path=", "song=", false},
      {"xsong", "song=", false},  // shorter than the key
      {"x SONG=", "song=", false},
      {"xsong=", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + std::string(c.key));
    scanner.ResponseText.Assign(c.text);
    EXPECT_EQ(scanner.Present(c.key), c.present);
  }
}

TEST_F(ResponseScannerTest, PictureLoopCases) {
  struct Case {
    const char* name;
    std::string reply;
    std::vector<std::string> pictures;
  };
  const Case cases[] = {
      {"separated by CR LF", "<p path=\"a\" />\r\n<p path=\"b\" />\r\n", {"a", "b"}},
      {"separated by two bytes", "x path=\"a\" />..path=\"b\" />", {"a", "b"}},
      // One byte goes with the end marker, so the next key stands at the first byte.
      {"separated by one byte", "x path=\"a\" /> path=\"b\" />", {"a"}},
      {"nothing between", "x path=\"a\" />path=\"b\" />\r\npath=\"c\" />", {"a", "c"}},
      {"empty entries and duplicates stay",
       "x path=\"\" />\r\npath=\"a\" />\r\npath=\"a\" />\r\n",
       {"", "a", "a"}},
      // The broken entry's key keeps Present true; the next good start marker is taken.
      {"broken start marker before a good one",
       "<p path= \"a.jpg\" />\r\n<p path=\"b.jpg\" />\r\n",
       {"b.jpg"}},
      {"only broken start markers", "<p path= \"a.jpg\" />\r\n", {"th= \"a.jpg"}},
      {"reply begins with the key", "path=\"a\" />\r\npath=\"b\" />\r\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scanner.ResponseText.Assign(c.reply);
    EXPECT_EQ(TakePictures(scanner), c.pictures);
  }
}

TEST_F(ResponseScannerTest, PrefixAndTrim) {
  EXPECT_EQ(Prefix("abc", -1), "");
  EXPECT_EQ(Prefix("abc", 0), "");
  EXPECT_EQ(Prefix("abc", 2), "ab");
  EXPECT_EQ(Prefix("abc", 9), "abc");
  EXPECT_EQ(Trim(" \t\r\n\x1f"), "");
  EXPECT_EQ(Trim("\x7f a  b \x80"), "\x7f a  b \x80");
}

TEST_F(ResponseScannerTest, ClearEmptiesAndForgets) {
  scanner.ResponseText.Assign("xx song=\"a\" >");
  ASSERT_EQ(scanner.ResponseText.Find("song="), 4u);
  scanner.ResponseText.Clear();
  EXPECT_TRUE(scanner.ResponseText.View().empty());
  EXPECT_EQ(scanner.ResponseText.Find("song="), 0u);
  // A new reply must not answer from what was remembered about the old one.
  scanner.ResponseText.Assign("song= song=");
  EXPECT_EQ(scanner.ResponseText.Find("song="), 1u);
}

// --- The remembered positions against the literal algorithm --------------------------------

// Marker pieces, broken and whole, so that random replies hit every case of the algorithm.
const std::vector<std::string> kPieces = {
    "path=\"", "path=", "path= \"", "\" />", "\"/>",     "\" >", "\">",   "song=\"",
    "song=",   "\"",    " ",        "/",     ">",        "\r\n", "a.jpg", "x",
    "pa",      "th=",   "so",       "ng=\"", "\xa1\xfe", "<p ",  "\t",    "\0"s};

const std::vector<std::string> kKeys = {"path=", "path=\"", "song=", "song=\"", "\" />", "\" >",
                                        "pa",    "\"",      "=",     "p",       "th=\"", ">"};

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::size_t Below(std::size_t n) {  // splitmix64: the same sequence everywhere
    state_ += 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return static_cast<std::size_t>((z ^ (z >> 31)) % n);
  }

 private:
  std::uint64_t state_;
};

std::string RandomReply(Random& random) {
  std::string reply;
  const std::size_t pieces = random.Below(120);
  for (std::size_t i = 0; i < pieces; ++i) reply += kPieces[random.Below(kPieces.size())];
  return reply;
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// What a run takes out of a reply, and the text left after each value.
std::vector<std::string> RunScan(ResponseScanner& scanner, const std::string& reply) {
  std::vector<std::string> trace;
  scanner.ResponseText.Assign(reply);
  if (scanner.Present(kSongMarkers.presenceKey)) {
    trace.push_back(scanner.ExtractValue(kSongMarkers.start, kSongMarkers.end));
    trace.emplace_back(scanner.ResponseText.View());
  }
  for (int guard = 0; scanner.Present(kPictureMarkers.presenceKey) && guard < 100'000; ++guard) {
    trace.push_back(scanner.ExtractValue(kPictureMarkers.start, kPictureMarkers.end));
    trace.emplace_back(scanner.ResponseText.View());
  }
  return trace;
}

std::vector<std::string> LiteralScan(const std::string& reply) {
  std::vector<std::string> trace;
  ScannerModel literal;
  literal.Assign(reply);
  if (literal.Present(kSongMarkers.presenceKey)) {
    trace.push_back(literal.ExtractValue(kSongMarkers.start, kSongMarkers.end));
    trace.emplace_back(literal.Text());
  }
  for (int guard = 0; literal.Present(kPictureMarkers.presenceKey) && guard < 100'000; ++guard) {
    trace.push_back(literal.ExtractValue(kPictureMarkers.start, kPictureMarkers.end));
    trace.emplace_back(literal.Text());
  }
  return trace;
}

TEST_F(ResponseScannerTest, SameAsLiteralOnMalformedReplies) {
  const std::string replies[] = {
      Repeat("path= \"x\" />", 40),
      Repeat("<p path= \"x\" />\r\n", 20) + "<p path=\"y\" />\r\n" + Repeat("path= \"z\" />", 5),
      Repeat("path=\"a\"/>\r\n", 30) + "path=\"b\" />",
      Repeat("song=\"a\">\r\n", 10) + Repeat("x path=\"a\" />", 10),
      Repeat("x path=\"a\" /> ", 10),
      Repeat("\" />", 50) + "path=",
      Repeat("path=", 30),
      Repeat("path=\"", 30),
      Repeat("\"", 100),
      "x" + Repeat("pathpath=path=\"\" /\" />", 20),
  };
  for (const std::string& reply : replies) {
    SCOPED_TRACE(reply);
    EXPECT_EQ(RunScan(scanner, reply), LiteralScan(reply));
  }
}

TEST_F(ResponseScannerTest, SameAsLiteralOnRandomReplies) {
  Random random(20261218);
  for (int round = 0; round < 2000; ++round) {
    const std::string reply = RandomReply(random);
    ASSERT_EQ(RunScan(scanner, reply), LiteralScan(reply)) << "round " << round << ": " << reply;
  }
}

// The one-pass picture loop: the pictures the literal loop takes, and the same text left. The
// reply may already be partly read (a song taken, keys looked up) when it starts.
struct LoopResult {
  std::vector<std::string> pictures;
  std::string left;
  bool operator==(const LoopResult&) const = default;
};

LoopResult OnePassPictures(ResponseScanner& scanner, const std::string& reply, std::size_t skip,
                           const Markers& markers) {
  scanner.ResponseText.Assign(reply);
  if (scanner.Present(kSongMarkers.presenceKey))
    scanner.ExtractValue(kSongMarkers.start, kSongMarkers.end);
  scanner.ResponseText.Find(markers.end);
  scanner.ResponseText.Find(markers.start);
  scanner.ResponseText.Drop(static_cast<std::ptrdiff_t>(skip));
  StringList list{"earlier"};
  scanner.ExtractEveryValue(markers, list);
  LoopResult result;
  for (std::string_view picture : list) result.pictures.emplace_back(picture);
  result.pictures.erase(result.pictures.begin());
  result.left = scanner.ResponseText.View();
  return result;
}

LoopResult LiteralPictures(const std::string& reply, std::size_t skip, const Markers& markers) {
  ScannerModel literal;
  literal.Assign(reply);
  if (literal.Present(kSongMarkers.presenceKey)) {
    literal.ExtractValue(kSongMarkers.start, kSongMarkers.end);
  }
  literal.Drop(static_cast<std::ptrdiff_t>(skip));
  LoopResult result;
  for (int guard = 0; literal.Present(markers.presenceKey) && guard < 100'000; ++guard) {
    result.pictures.push_back(literal.ExtractValue(markers.start, markers.end));
  }
  result.left = literal.Text();
  return result;
}

// The well-formed loop runs with the given candidate listing for as long as this lives.
class ListingInUse {
 public:
  explicit ListingInUse(std::string_view listing) : before_(scan::UseCandidateListing(listing)) {}
  ~ListingInUse() { scan::UseCandidateListing(before_); }
  ListingInUse(const ListingInUse&) = delete;
  ListingInUse& operator=(const ListingInUse&) = delete;

 private:
  std::string_view before_;
};

// Each reply, read from each skip on, through the one-pass loop with every candidate listing of
// this build: the same pictures and the same text left as the literal loop.
void ExpectSameAsLiteral(ResponseScanner& scanner, const std::vector<std::string>& replies,
                         std::initializer_list<std::size_t> skips = {0},
                         const Markers& markers = kPictureMarkers) {
  for (const std::string_view listing : scan::CandidateListings()) {
    const ListingInUse use(listing);
    for (const std::string& reply : replies) {
      for (const std::size_t skip : skips) {
        ASSERT_EQ(OnePassPictures(scanner, reply, skip, markers),
                  LiteralPictures(reply, skip, markers))
            << listing << ", skip " << skip << ": " << reply;
      }
    }
  }
}

TEST_F(ResponseScannerTest, OnePassPictureLoopSameAsLiteral) {
  Random random(7);
  std::vector<std::string> replies = {
      "",
      "path=\"a\" />",
      "xpath=\"a\" />",
      "x path=\"\" />\r\n path=\"\" />\r\n",
      "x path=\"a\" />path=\"b\" />\r\npath=\"c\" />",
      "x path=\"a\" /> path=\"b\" />\r\n",
      "x path=\"a\"/> \r\n path=\"b\" />\r\n",
      "x path=\"a\" />\r\npath=",
      "x path=\"  a b  \" />\r\n",
      "x path=\"no end",
      Repeat("<p path= \"x\" />\r\n", 20) + "<p path=\"y\" />\r\n",
      "x" + Repeat("pathpath=path=\"\" /\" />", 20),
      Repeat("path=", 30),
      Repeat("\" />", 50) + "path=",
  };
  // Long entries, so that markers fall across every alignment of the reply.
  for (std::size_t length = 50; length < 200; length += 7) {
    std::string reply = "<m song=\"s.mp3\" >\r\n";
    for (std::size_t i = 0; i < 9; ++i) {
      reply += "<p path=\"" + std::string(length + i, static_cast<char>('a' + i)) + "\" />\r\n";
    }
    replies.push_back(reply);
  }
  for (int round = 0; round < 2000; ++round) replies.push_back(RandomReply(random));
  ExpectSameAsLiteral(scanner, replies, {0, 3, 64});
}

// A long well-formed album with one fault, put at many places: the loop reads the reply in
// windows of a few KiB, and whatever it meets, in whichever window, must come out as the
// literal loop has it.
TEST_F(ResponseScannerTest, OnePassLoopOnLongRepliesWithOneFault) {
  std::string album = "<m song=\"s.mp3\" >\r\n";
  for (std::size_t i = 0; album.size() < 14'000; ++i) {
    album += "<p path=\"http://img.example/" + std::to_string(i) +
             std::string(i % 37, static_cast<char>('a' + i % 26)) + ".jpg\" />\r\n";
  }
  const std::vector<std::string> faults = {
      "<p path= \"x.jpg\" />\r\n",           // the start marker does not begin at the key
      "<p path=\" x.jpg \t\" />\r\n",        // blanks to trim
      "<p path=\"\" />\r\n",                 // an empty value
      "<p path=\"x.jpg\"/>\r\n",             // a broken end marker: the next one ends this value
      "<p path=\"x\"ab>.jpg\" />\r\n",       // the end marker's first and last byte in the value
      "\" />\" />path=path",                 // markers out of order
      "<p path=\"x\0y\" />\r\n"s,            // a zero byte
      "<p path=\"x.jpg\r\n",                 // no end marker in this entry
      "<p path=\" x.jpg\" />\r\n",           // a blank before the value only
      "<p path=\"x.jpg\t\" />\r\n",          // a blank after the value only
      "<p path=\" />x.jpg\" />\r\n",         // an end marker inside the start marker
      "<p path=\"a\" />path=\"b\" />\r\n",   // a key in the byte dropped after an end marker
      "<p path=\"a\" /> path=\"b\" />\r\n",  // a key just after it: the loop ends there
  };
  std::vector<std::string> replies;
  for (const std::string& fault : faults) {
    for (std::size_t at : {std::size_t{20}, std::size_t{4000}, std::size_t{4090}, std::size_t{4096},
                           std::size_t{8190}, std::size_t{12'300}}) {
      std::string reply = album;
      reply.insert(at, fault);
      replies.push_back(reply);
    }
    replies.push_back(album + fault);                                     // at the very end
    replies.push_back(album.substr(0, 8192 - fault.size() / 2) + fault);  // across a window
  }
  replies.push_back(album + "<p path=\"tail");    // an end marker that never comes
  replies.push_back(album.substr(0, 4096 + 63));  // cut inside the last entry
  replies.push_back(album.substr(0, 4096 * 2));
  ExpectSameAsLiteral(scanner, replies);
}

// Other markers, in a long reply: an end marker that begins inside the start marker does not end
// the value that follows it.
TEST_F(ResponseScannerTest, OnePassLoopWithAnEndMarkerInsideTheStartMarker) {
  const Markers markers{"name", "name=", "e=Q;"};
  std::string reply;
  for (std::size_t i = 0; reply.size() < 10'000; ++i) {
    reply += "<n name=Q;" + std::to_string(i) + "e=Q; />\r\n";
  }
  ExpectSameAsLiteral(scanner, {reply}, {0}, markers);
}

// The last block of a reply, and the bytes a marker may read past it, are read from a copy
// padded with zeros: a marker that starts in that block and ends past its 64 bytes must still be
// found there. Entries at every place across the first two blocks of short replies, each reply
// ending just after its last entry, or cut inside it.
TEST_F(ResponseScannerTest, OnePassLoopSameAsLiteralWhereTheLastBlockIsReadPadded) {
  std::vector<std::string> replies;
  for (std::size_t lead = 0; lead < 140; ++lead) {
    const std::string entries = std::string(lead, 'x') + "<p path=\"a\" />\r\n<p path=\"b\" />";
    for (std::size_t cut = 0; cut < 8; ++cut)
      replies.push_back(entries.substr(0, entries.size() - cut));
  }
  ExpectSameAsLiteral(scanner, replies);
}

TEST_F(ResponseScannerTest, ListKeepsTheReplyItPointsInto) {
  scanner.ResponseText.Assign("x path=\"a.jpg\" />\r\n path=\"\" />\r\n path=\"a.jpg\" />\r\n");
  StringList list;
  scanner.ExtractEveryValue(kPictureMarkers, list);
  scanner.ResponseText.Assign(
      std::string(4096, 'z'));  // the old reply's bytes are now only the list's
  scanner.ResponseText.Clear();
  EXPECT_EQ(list, (StringList{"a.jpg", "", "a.jpg"}));
  const StringList copy = list;
  list.clear();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(copy.size(), 3u);
  EXPECT_EQ(copy[2], "a.jpg");
}

TEST_F(ResponseScannerTest, ListCopiesValuesFromElsewhere) {
  scanner.ResponseText.Assign("x path=\"a\" />\r\n");
  std::string outside = "b.jpg";
  StringList list;
  list.push_back(outside);
  list.push_back(outside);
  outside = "changed";
  EXPECT_EQ(list, (StringList{"b.jpg", "b.jpg"}));
  EXPECT_NE(list, (StringList{"b.jpg"}));
  EXPECT_NE(list, (StringList{"b.jpg", "b.jpG"}));
}

// Any mix of searches, drops and values, with more keys than are remembered and new replies in
// between, must answer as the literal algorithm does.
TEST_F(ResponseScannerTest, SameAsLiteralUnderRandomOperations) {
  Random random(42);
  std::string reply;  // the model views it
  ScannerModel literal;
  scanner.ResponseText.Clear();
  for (int step = 0; step < 20'000; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    switch (random.Below(10)) {
      case 0: {
        reply = RandomReply(random);
        literal.Assign(reply);
        scanner.ResponseText.Assign(reply);
        break;
      }
      case 1:
      case 2: {
        const auto n = static_cast<std::ptrdiff_t>(random.Below(12)) - 2;
        literal.Drop(n);
        scanner.ResponseText.Drop(n);
        break;
      }
      case 3: {
        const Markers& m = random.Below(2) == 0 ? kSongMarkers : kPictureMarkers;
        ASSERT_EQ(scanner.ExtractValue(m.start, m.end), literal.ExtractValue(m.start, m.end));
        break;
      }
      default: {
        const std::string& key = kKeys[random.Below(kKeys.size())];
        ASSERT_EQ(scanner.ResponseText.Find(key), literal.Find(key)) << key;
        break;
      }
    }
    ASSERT_EQ(scanner.ResponseText.View(), literal.Text());
  }
}

}  // namespace
}  // namespace zorvane

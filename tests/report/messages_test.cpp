// The message table: every message has its words, and every message a run
// can end with has its outcome; the text and JSON printers render a run's
// outcome from the same words.
#include "report/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/json_printer.h"
#include "report/text_printer.h"
#include "support/fixture.h"
#include "support/json_doc.h"
#include "support/report_text.h"
#include "support/run.h"

namespace kalvero::test {
namespace {


// One made-up argument for each directive of the message's text: a text
// that names its place, or a number.
std::vector<MessageArg> sample_args(const char* text) {
  std::vector<MessageArg> args;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    while ((*p >= '0' && *p <= '9') || *p == 'l') ++p;
    if (*p == 's') args.emplace_back("<" + std::to_string(args.size()) + ">");
    if (*p == 'u' || *p == 'x') args.emplace_back(std::uint64_t{40 + args.size()});
  }
  return args;
}

std::string rendered(RunPrinter& printer, StringSink& sink, Output& out, const RunOutcome& outcome) {
  printer.begin(Command::Show);
  printer.end(outcome);
  out.close();
  return sink.text;
}

TEST(MessageTable, EveryMessageHasItsWordsWithEveryArgumentInPlace) {
  for (std::size_t i = 0; i < kMessageIdCount; ++i) {
    const auto id = static_cast<MessageId>(i);
    const MessageText& row = message_text(id);
    SCOPED_TRACE(row.text);
    EXPECT_EQ(row.id, id);
    const std::vector<MessageArg> args = sample_args(row.text);
    const std::string words = message_words(id, args);
    EXPECT_FALSE(words.empty());
    EXPECT_EQ(words.find('%'), std::string::npos) << words;
    for (const MessageArg& arg : args) {
      if (const std::string* text = std::get_if<std::string>(&arg)) {
        EXPECT_NE(words.find(*text), std::string::npos) << words;
      }
    }
    // A line of standard error ends with its line break; only the reason
    // inside the line of why a file cannot be used is a part of a line.
    const bool reason = id == MessageId::NotConfigurationReason || id == MessageId::EmptyFileReason ||
                        id == MessageId::ShortFileReason;
    if (row.outcome == nullptr && !reason) {
      EXPECT_EQ(words.back(), '\n');
    }
  }
}

// Every message a run ends with is rendered by both printers from the same
// words: the text report's last words, and the document's result with the
// row's outcome, the exit status, and the words as its message (the usage
// text as the document's help).
TEST(MessageTable, EveryOutcomeIsTheTextAndTheDocumentsResult) {
  const std::string readme = read_text_file(KALVERO_SOURCE_DIR "/README.md");
  const std::string schema = read_text_file(KALVERO_SOURCE_DIR "/schema/kalvero-1.schema.json");
  int outcomes = 0;
  for (std::size_t i = 0; i < kMessageIdCount; ++i) {
    const auto id = static_cast<MessageId>(i);
    const MessageText& row = message_text(id);
    if (row.outcome == nullptr) continue;
    ++outcomes;
    SCOPED_TRACE(row.text);
    const RunOutcome outcome{7, id, sample_args(row.text), std::nullopt};
    const std::string words = message_words(id, outcome.args);

    StringSink text_sink;
    Output text_out(&text_sink);
    TextPrinter text(text_out);
    EXPECT_EQ(rendered(text, text_sink, text_out, outcome), kBanner + words);

    StringSink json_sink;
    Output json_out(&json_sink);
    const std::unique_ptr<RunPrinter> json = make_json_printer(json_out);
    const std::string doc = rendered(*json, json_sink, json_out, outcome);
    Json result;
    ASSERT_EQ(json_document_problem(doc, &result), "") << doc;
    EXPECT_EQ(result["outcome"], row.outcome);
    EXPECT_EQ(result["exit"], 7);
    const std::string line = words.back() == '\n' ? words.substr(0, words.size() - 1) : words;
    if (id == MessageId::Usage || id == MessageId::UsageError) {
      EXPECT_EQ(Json::parse(doc)["help"], words);
      EXPECT_FALSE(result.contains("message"));
    } else {
      EXPECT_EQ(result["message"], line);
    }
    EXPECT_NE(readme.find(std::string("`") + row.outcome + "`"), std::string::npos) << row.outcome;
    EXPECT_NE(schema.find(row.outcome), std::string::npos) << row.outcome;
  }
  EXPECT_GT(outcomes, 0);
}

// A run with nothing to add: no last words, and the outcome ok.
TEST(MessageTable, ARunWithoutAMessageEndsWell) {
  const RunOutcome outcome{};
  StringSink text_sink;
  Output text_out(&text_sink);
  TextPrinter text(text_out);
  EXPECT_EQ(rendered(text, text_sink, text_out, outcome), kBanner);

  StringSink json_sink;
  Output json_out(&json_sink);
  const std::unique_ptr<RunPrinter> json = make_json_printer(json_out);
  Json result;
  ASSERT_EQ(json_document_problem(rendered(*json, json_sink, json_out, outcome), &result), "");
  EXPECT_EQ(result, Json::parse(R"({"outcome":"ok","exit":0})"));
}

TEST(MessageTable, NumbersAndTheReasonAFileCannotBeUsed) {
  const MessageArg counts[] = {std::uint64_t{1234567890123}};
  EXPECT_EQ(message_words(MessageId::Problems, counts), "1234567890123 problem(s) found.\n");
  // Fewer arguments than the text takes: the missing ones show as nothing.
  EXPECT_EQ(message_words(MessageId::FailedToOpen, {}), "Failed to open \n");

  const struct {
    OpenFailure why;
    std::string line;
  } cases[] = {
      {{OpenFailure::Kind::Missing, "No such file or directory", 0, 0}, "KALVERO: a.cfg: No such file or directory\n"},
      {{OpenFailure::Kind::System, "Permission denied", 0, 0}, "KALVERO: a.cfg: Permission denied\n"},
      // Four hexadecimal digits, zeros in front.
      {{OpenFailure::Kind::NotConfiguration, "", 0x0012, 7},
       "KALVERO: a.cfg: not a Dorvel configuration file (signature 0x0012, version 7)\n"},
      {{OpenFailure::Kind::NotConfiguration, "", 0xFFFF, 65535},
       "KALVERO: a.cfg: not a Dorvel configuration file (signature 0xffff, version 65535)\n"},
      // Too short for a signature and a version: none is made up of zeros.
      {{OpenFailure::Kind::NotConfiguration, "", 0, 0, 0}, "KALVERO: a.cfg: not a Dorvel configuration file (empty file)\n"},
      {{OpenFailure::Kind::NotConfiguration, "", 0x4346, 0, 3},
       "KALVERO: a.cfg: not a Dorvel configuration file (only 3 bytes)\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(reason_words({"a.cfg", c.why}), c.line);
}

}  // namespace
}  // namespace kalvero::test

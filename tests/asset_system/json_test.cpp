/*
 * Feeds short JSON texts to json_parse and checks either the tree it builds or the problem text it
 * leaves in the caller's buffer. The helpers turn one text into a problem string, a deeply nested
 * text or a single number, and free the tree themselves; the other tests walk the tree by hand and
 * call json_free last. Number cases are compared with fixed values, with strtod at run time, and
 * under a locale with a decimal comma. That last test changes the process-wide locale and puts it
 * back before it ends.
 */
#include "asset_system/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// The problem a text gives, or "" when it reads.
std::string problem_of(const std::string &text)
{
    // The marker shows that a successful parse leaves the buffer alone: the check below fails if
    // even an empty string was written there.
    char problem[128] = "untouched";
    json_value *v = json_parse(text.c_str(), problem, sizeof problem);
    if (v != nullptr) {
        EXPECT_STREQ(problem, "untouched");
        json_free(v);
        return "";
    }
    return problem;
}

// Two levels around "1" give "[[1]]"; an empty inner text makes the innermost array empty, which
// the depth cases need.
std::string nested(unsigned levels, const char *inner)
{
    return std::string(levels, '[') + inner + std::string(levels, ']');
}

// For texts that must read as one number. EXPECT does not leave the function, so a failed parse is
// recorded and then needs its own return before v is followed.
double number_of(const std::string &text)
{
    char problem[128] = "";
    json_value *v = json_parse(text.c_str(), problem, sizeof problem);
    EXPECT_NE(v, nullptr) << text << ": " << problem;
    if (v == nullptr)
        return -12345;
    EXPECT_EQ(v->kind, json_number);
    // The number is copied out first, because json_free ends the life of the node that holds it.
    const double n = v->number;
    json_free(v);
    return n;
}

} // namespace

TEST(json, problems_with_their_texts)
{
    struct problem_case { std::string text, problem; };
    // The depth cases count an object as a level like an array. An object around nested(64, "")
    // makes 65 containers with nothing in the innermost, which still reads. An object around 63
    // arrays around {"b": 1} also makes 65, but now a value sits at depth 65, so it is too deep;
    // with 62 arrays the value sits at 64 and reads.
    const problem_case cases[] = {
        {"", "a value of no kind JSON has"},
        {"   \n\t", "a value of no kind JSON has"},
        {"{} x", "more after the value"},
        {"1 2", "more after the value"},
        {"[1,]", "a value of no kind JSON has"},
        {"{\"a\": 1,}", "an object member without its key"},
        {"{1: 2}", "an object member without its key"},
        {"{\"a\" 1}", "a key without its value"},
        {"[1 2]", "a list without its end"},
        {"{\"a\": 1 \"b\": 2}", "a list without its end"},
        {"[1", "a list without its end"},
        {"{\"a\": 1", "a list without its end"},
        {"\"abc", "a string without its end"},
        {"\"abc\\", "a string without its end"},
        {"\"ab\\u00", "a string without its end"},
        {"{\"ab", "a string without its end"},
        // a cut or misspelt word: the cursor stays on it and the next step fails
        {"tru", "more after the value"},
        {"[nul]", "a list without its end"},
        {"[fals, 1]", "a list without its end"},
        {"truex", "more after the value"},
        {"[*]", "a value of no kind JSON has"},
        {"+-1", "a value of no kind JSON has"},
        {nested(65, "1"), "too deep"},
        {nested(64, "1"), ""},
        {nested(65, ""), ""},  // the innermost array holds no value at depth 65
        {nested(66, ""), "too deep"},
        {"{\"a\":" + nested(65, "") + "}", "too deep"},
        {"{\"a\":" + nested(64, "") + "}", ""},
        {"{\"a\":" + nested(63, "{\"b\": 1}") + "}", "too deep"},
        {"{\"a\":" + nested(62, "{\"b\": 1}") + "}", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(problem_of(c.text), c.problem);
    }
}

TEST(json, the_first_problem_is_cut_to_the_buffer)
{
    // Six bytes hold five characters and the terminator, so "a list without its end" must arrive
    // as "a lis".
    char small[6] = "xxxxx";
    EXPECT_EQ(json_parse("[1 2]", small, sizeof small), nullptr);
    EXPECT_STREQ(small, "a lis");
    // With no buffer at all the failure still shows, through the null result alone.
    EXPECT_EQ(json_parse("[1 2]", nullptr, 0), nullptr);
}

TEST(json, values_and_lookups)
{
    char problem[128] = "";
    // The text has white space at both ends and gives "n" twice. Both are kept as members, hence
    // the count of 5: base, n, list, n, empty.
    json_value *v = json_parse(" {\"base\": \"000000\", \"n\": -2.5e1, \"list\": [true, false, null, [], {}],"
                               " \"n\": 7, \"empty\": \"\"}\r\n",
                               problem, sizeof problem);
    // ASSERT rather than EXPECT, since the lines below follow the pointer and index its arrays.
    ASSERT_NE(v, nullptr) << problem;
    ASSERT_EQ(v->kind, json_object);
    ASSERT_EQ(v->count, 5u);
    EXPECT_STREQ(v->keys[0], "base");
    EXPECT_STREQ(json_text(v, "base"), "000000");
    // The lookup gives the address of the node inside the tree, not a copy, so it is good only
    // until json_free(v) and is never freed by itself.
    EXPECT_EQ(json_member(v, "base"), &v->values[0]);
    EXPECT_EQ(json_member(v, "base")->kind, json_string);
    // a key given twice: the first is found
    EXPECT_EQ(json_member(v, "n")->number, -25.0);
    // A member that exists but is no string gives null, while an empty string gives "", so a
    // caller can tell the two apart.
    EXPECT_EQ(json_text(v, "n"), nullptr);
    EXPECT_STREQ(json_text(v, "empty"), "");
    EXPECT_EQ(json_member(v, "missing"), nullptr);
    const json_value *list = json_member(v, "list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->kind, json_array);
    ASSERT_EQ(list->count, 5u);
    EXPECT_EQ(list->values[0].kind, json_true);
    EXPECT_EQ(list->values[1].kind, json_false);
    EXPECT_EQ(list->values[2].kind, json_null);
    EXPECT_EQ(list->values[3].kind, json_array);
    EXPECT_EQ(list->values[3].count, 0u);
    EXPECT_EQ(list->values[4].kind, json_object);
    // lookups in what is not an object, or in nothing
    EXPECT_EQ(json_member(list, "n"), nullptr);
    EXPECT_EQ(json_member(nullptr, "n"), nullptr);
    EXPECT_EQ(json_text(nullptr, "n"), nullptr);
    json_free(v);
    json_free(nullptr);
}

TEST(json, arrays_grow_past_their_first_room)
{
    // Builds "[0,1,...,999]", where each value equals its index, so an element lost or moved while
    // the array grows shows up at its own place.
    std::string text = "[";
    for (int i = 0; i < 1000; i++)
        text += (i ? "," : "") + std::to_string(i);
    text += "]";
    char problem[128] = "";
    json_value *v = json_parse(text.c_str(), problem, sizeof problem);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->count, 1000u);
    for (int i = 0; i < 1000; i++)
        ASSERT_EQ(v->values[i].number, i);
    json_free(v);

    // an object of many members, and a failure after many: what was built is freed
    std::string obj = "{";
    for (int i = 0; i < 100; i++)
        obj += (i ? ",\"k" : "\"k") + std::to_string(i) + "\": [\"v\"]";
    v = json_parse((obj + "}").c_str(), problem, sizeof problem);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(json_member(v, "k99")->values[0].text, "v");
    json_free(v);
    // The 101st member breaks at the "]" after its comma, when a hundred finished members already
    // hang on the object.
    EXPECT_EQ(problem_of(obj + ", \"last\": [1,]}"), "a value of no kind JSON has");
}

TEST(json, string_escapes)
{
    struct escape_case { const char *text; std::string bytes; };
    const escape_case cases[] = {
        {R"("\u00E9")", "\xE9"},
        {R"("\u20AC")", "\xAC"},
        {R"("\u0041\u0062")", "Ab"},
        {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
        {R"("\"\\\/")", "\"\\/"},
        {R"("\q\ ")", "q "},          // any other character stands for itself
        {R"("a\u12"b")", "a\x12"},     // the quote and the b are taken by the escape
        {"\"tab\tin\"", "tab\tin"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        char problem[128] = "";
        json_value *v = json_parse(c.text, problem, sizeof problem);
        ASSERT_NE(v, nullptr) << problem;
        ASSERT_EQ(v->kind, json_string);
        EXPECT_EQ(std::string(v->text), c.bytes);
        json_free(v);
    }
}

TEST(json, numbers_as_the_standard_conversion_reads_them)
{
    // Values are compared exactly, not within a tolerance, so the parser has to give the same
    // double as the compiler does for the literal.
    struct number_case { const char *text; double value; };
    const number_case cases[] = {
        {"0", 0.0},      {"-0.5", -0.5},  {"1e3", 1000.0}, {"2E-2", 0.02}, {"0x10", 16.0},
        {"0X1f", 31.0},  {"-0x10", -16.0}, {"+7", 7.0},    {".25", 0.25},  {"5.", 5.0},
        {"0x1p4", 16.0}, {"007", 7.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(number_of(c.text), c.value);
    }
    // A number too large is not a failure: it reads as infinity with its sign kept, and one too
    // small reads as zero.
    EXPECT_TRUE(std::isinf(number_of("1e999")));
    EXPECT_GT(number_of("1e999"), 0);
    EXPECT_TRUE(std::isinf(number_of("-1e999")));
    EXPECT_LT(number_of("-1e999"), 0);
    EXPECT_EQ(number_of("1e-999"), 0.0);
    EXPECT_TRUE(std::isinf(number_of("0x1p99999")));
    EXPECT_TRUE(std::isinf(number_of("Infinity")));
    EXPECT_TRUE(std::isinf(number_of("-inf")));
    EXPECT_TRUE(std::isnan(number_of("NaN")));
    // the conversion stops where its grammar does: what follows is "more after the value"
    EXPECT_EQ(problem_of("0x"), "more after the value");   // reads the 0
    EXPECT_EQ(problem_of("0x-1"), "more after the value");
    EXPECT_EQ(problem_of("1e"), "more after the value");   // reads the 1
    EXPECT_EQ(problem_of("[1,2.5e+1,0x1F]"), "");
    // Without a digit no number starts at all, so the problem differs from that of "1e", where the
    // 1 is read and the rest is left over.
    EXPECT_EQ(problem_of("."), "a value of no kind JSON has");
    EXPECT_EQ(problem_of("-"), "a value of no kind JSON has");
}

TEST(json, exponents_are_read_as_far_as_strtod_reads_them)
{
    // strtod reads an exponent only with its digits: "0x1p+-3" is 1 followed by "p+-3"
    const char *texts[] = {"0x1p+-3", "0x1p-+3", "0x1p--3", "0x1p+",   "0x1p",     "0x1P-3",  "0x1.8p1",
                           "0x1.8p1x", "0xAp2",  "0x.8p1",  "0x1p+3",  "1e+-3",    "1e-+3",   "2E+-1",
                           "1e-3",     "1e+",    "0x1.p0",  "0x10P+0", "-0x1p-1"};
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        char *end = nullptr;
        // strtod follows the current locale, so texts such as "0x1.8p1" (3.0) need the decimal
        // point to be a full stop while this runs.
        const double expected = std::strtod(text, &end);
        const bool whole = *end == '\0';
        EXPECT_EQ(problem_of(text), whole ? "" : "more after the value");
        // what strtod reads alone is the number it gives
        const std::string read(text, static_cast<size_t>(end - text));
        EXPECT_EQ(number_of(read), expected);
    }
}

TEST(json, numbers_do_not_follow_the_locale)
{
    // a locale whose decimal point is a comma, where one is installed
    const char *old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string the query returned.
    const std::string saved = old ? old : "C";
    bool changed = false;
    // Systems name the same locale differently; the first one that can be set is enough.
    for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE"})
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            changed = true;
            break;
        }
    EXPECT_EQ(number_of("2.5"), 2.5);
    // A parser that followed the locale would take "2,5" as two and a half; here the 2 is read and
    // the comma is left over.
    EXPECT_EQ(problem_of("2,5"), "more after the value");
    // Put back before the skip below, which returns from the test; otherwise later tests would run
    // with a decimal comma.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!changed)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
}

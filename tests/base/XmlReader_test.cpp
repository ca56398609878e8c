/*
 * Parses short XML texts and compares a one-line dump of the resulting tree, or the error text,
 * with what is expected. Most tests go through ParsedXml, which keeps the input, the reader and
 * the document together and parses in its constructor. The others drive the reader directly, to
 * look at single characters, to make allocations fail or to parse into an existing element. The
 * last tests work on the tree itself: lookups, copies, added children and the freeing of very long
 * sibling lists.
 */
#include "base/formats/XmlReader.h"

#include <gtest/gtest.h>

#include <string>

#include "FailingAllocator.h"
#include "RecordingSink.h"
#include "XmlTestTree.h"

namespace {

TEST(XmlReader, FoldsLineBreaksAndCountsLines) {
  char16_t error[260];
  LXmlReader reader(u"a\r\nb\rc\n\rd", error);
  std::u16string read;
  while (char16_t c = reader.ReadChar()) read += c;
  EXPECT_EQ(read, u"a\nb\nc\nd");
  EXPECT_EQ(reader.line, 4);
  EXPECT_EQ(reader.column, 2);
  EXPECT_EQ(reader.ReadChar(), 0);  // stays at the end
  EXPECT_EQ(reader.column, 2);
}

TEST(XmlReader, ParsesTheTree) {
  struct {
    const char* xml;
    // Expected DumpXml output, where "!" marks preserved white space. Attributes come out in the
    // map's order and a repeated name keeps its last value, so z='1' b=.. z='2' is dumped as b,
    // then z=2. Text made only of line breaks and tabs is dropped unless an xml:space attribute,
    // in either letter case, is present.
    const char* tree;
  } cases[] = {
      {"<a>  text  </a>", "#doc{a{\"  text  \"|}|}"},
      {"<a>\n\ttext\n</a>", "#doc{a{\"text\"|}|}"},
      {"<a>\n\t</a>", "#doc{a|}"},
      {"<a xml:space=\"default\">\n</a>", "#doc{a(xml:space=default,)!{\"\n\"|}|}"},
      {"<a XML:Space='x'><b> </b>\n</a>", "#doc{a(XML:Space=x,)!{b!{\" \"|}|\"\n\"|}|}"},
      {"<a>x<b/>y<c></c></a>", "#doc{a{\"x\"|b|\"y\"|c|}|}"},
      {"<a>&amp;&lt;&gt;&quot;&apos;</a>", "#doc{a{\"&<>\"'\"|}|}"},
      {"<a>&#65;&#x41;&#X41;&#x1F600;&nbsp;&;&#0;</a>", "#doc{a{\"AA\xF0\x9F\x98\x80&&\"|}|}"},
      {"<a b=\"x\"c/>", "#doc{a(b=xc,)|}"},
      {"<a b/>", "#doc{a(b=,)|}"},
      {"<a b = \"x\"/>", "#doc{a(b=x,)|}"},
      {"<a b=  \"x\"/>", "#doc{a(b=,x=,)|}"},
      {"<a z='1' b=\"it's &amp; &#x3C;\" z='2'/>", "#doc{a(b=it's & <,z=2,)|}"},
      {"<a\tb=\"1\"\r\nc=\"2\"/>", "#doc{a(b=1,c=2,)|}"},
      {"<?xml version=\"1.0\"?><r/>", "#doc{?xml(version=1.0,)|r|}"},
      {"<!-- a -- b --><r/>", "#doc{!--{\" a -- b \"|}|r|}"},
      {"<r><![CDATA[<b>&amp;]]></r>", "#doc{r{![CDATA[{\"<b>&amp;\"|}|}|}"},
      {"<!DOCTYPE svg [<!ENTITY x \"a>b\">]><svg/>",
       "#doc{!DOCTYPE{\" svg [<!ENTITY x \"a>b\">]\"|}|svg|}"},
      {"<a></a >", "#doc{a|}"},
  };
  for (const auto& c : cases) {
    ParsedXml p(std::string(c.xml));
    EXPECT_EQ(p.Error(), "") << c.xml;
    EXPECT_EQ(DumpXml(&p.document), c.tree) << c.xml;
  }
}

TEST(XmlReader, RecordsTheFirstErrorWithItsPosition) {
  struct {
    const char* xml;
    // The position is the one after the last character read: "<a></b>" has 7 characters and is
    // reported at column 8. In "</b><a>" the unclosed <a> would be a second error, but the first
    // one stays.
    const char* error;
  } cases[] = {
      {"<a></b>",
       "Ln 1, Col 8: Element <a> should be terminated with </a>, was with b. Check you have "
       "terminated your element properly."},
      {"</b><a>", "Ln 1, Col 5: Misplaced </b> which does not match a <b>."},
      {"<a>", "Ln 1, Col 4: (EOF) Element <a> should be terminated with </a>. Check you have terminated "
              "your element properly."},
      {"<a", "Ln 1, Col 3: Tag <a> does not have a closing '>'"},
      {"<a>\n  x < y</a>", "Ln 2, Col 7: Misplaced < without name. Use &lt; instead of < if appropriate."},
      {"<a>&#xD800;</a>", "Ln 1, Col 12: Invalid XML character reference"},
      {"<a>x & y</a>",
       "Ln 1, Col 8: Strings starting with an ampersand (&) must end with a semicolon (;). Either replace "
       "the '&' with '&amp;' or add a ';' at the end of the control string."},
      {"<a>&abcdefghijklmnopqrstuvwxyz;</a>",
       "Ln 1, Col 29: Strings starting with an ampersand (&) must end with a semicolon (;). Either replace "
       "the '&' with '&amp;' or add a ';' at the end of the control string."},
      {"<r><!-- open", "Ln 1, Col 13: (EOF) Element <!--> should be terminated with </!-->. Check you "
                       "have terminated your element properly."},
      {"<r><!ELEMENT x>", "Ln 1, Col 16: (EOF) Element <!ELEMENT> should be terminated with </!ELEMENT>. "
                          "Check you have terminated your element properly."},
  };
  for (const auto& c : cases) {
    ParsedXml p(std::string(c.xml));
    EXPECT_EQ(p.Error(), c.error) << c.xml;
  }
  // The element ends where the error was found and parsing goes on.
  ParsedXml recovered(std::string("<a><b></c><d/></a>"));
  // The wrong end tag </c> closes b, so d becomes a sibling of b and not its child.
  EXPECT_EQ(DumpXml(&recovered.document), "#doc{a{b|d|}|}");
  ParsedXml ampersand(std::string("<a>x & y</a>"));
  // The ampersand and the space read after it are dropped, which leaves one space between x and y.
  EXPECT_EQ(DumpXml(&ampersand.document), "#doc{a{\"x y\"|}|}");
}

TEST(XmlReader, NestingLimit) {
  // 256 open elements are the most that parse; the 257th stops the parse.
  for (int levels : {256, 257}) {
    std::string xml;
    for (int i = 0; i < levels; ++i) xml += "<e>";
    for (int i = 0; i < levels; ++i) xml += "</e>";
    xml += "<after/>";
    ParsedXml p(xml);
    if (levels == 256) {
      EXPECT_EQ(p.Error(), "");
      EXPECT_NE(p.document.FindChild(u"after"), nullptr);
    } else {
      // 257 tags of three characters are 771, so the reader stands at column 772.
      EXPECT_EQ(p.Error(), "Ln 1, Col 772: Elements are nested too deeply.");
      EXPECT_EQ(p.document.FindChild(u"after"), nullptr);  // the parse stopped
    }
  }
  std::string flood;
  // About 350,000 open tags. The same column as above shows that the parse stops at the limit and
  // does not recurse any further.
  for (int i = 0; i < (1 << 20) / 3; ++i) flood += "<a>";
  ParsedXml deep(flood);
  EXPECT_EQ(deep.Error(), "Ln 1, Col 772: Elements are nested too deeply.");
  // The depth has to be back at zero even when the parse breaks off inside nested elements.
  EXPECT_EQ(deep.reader->depth, 0u);
}

TEST(XmlReader, CancelEndsTheParseWithoutAnError) {
  RecordingSink sink;
  // The sink is cancelled before the parse starts. Element a is still in the tree afterwards, so
  // what was built before the reader noticed is kept, while c and d are not added.
  sink.cancelled = true;
  std::u16string xml = u"<a><b>" + std::u16string(600, u'x') + u"</b><c/></a><d/>";
  ParsedXml p(xml, &sink);
  EXPECT_EQ(p.Error(), "");
  ASSERT_NE(p.document.FindChild(u"a"), nullptr);
  EXPECT_EQ(p.document.FindChild(u"a")->FindChild(u"c"), nullptr);
  EXPECT_EQ(p.document.FindChild(u"d"), nullptr);
}

TEST(XmlReader, AllocationFailuresAreReportedNotFatal) {
  const std::string xml = "<?xml version=\"1.0\"?><r a=\"1\" b=\"2\"><!-- c --><x>t</x><![CDATA[d]]></r>";
  // Each round gives the allocator a different count, so that the failure can move through the
  // steps of the parse.
  for (int successes = 0; successes < 40; ++successes) {
    LXmlElement document;
    char16_t error[260];
    std::u16string input = U16(xml);
    {
      // The input is converted before this scope, so its allocation is not affected. The document
      // is declared outside and is destroyed after the allocator is gone; a round passes when a
      // partly built tree can be parsed and freed without a crash.
      FailingAllocator failing(successes);
      LXmlReader reader(input.c_str(), error, nullptr);
      reader.Parse(&document);
    }
  }
}

TEST(XmlElement, CopiesLookUpsAndEdits) {
  ParsedXml p(std::string("<r k=\"v\"><i n=\"1\"/>text<i n=\"2\"/><j/><i n=\"3\"/></r>"));
  LXmlElement* r = p.document.FindChild(u"r");
  ASSERT_NE(r, nullptr);
  // The children of r are i, text, i, j and i, so j is three steps after the first.
  EXPECT_EQ(r->FindChild(u"j"), r->firstChild->next->next->next);
  EXPECT_EQ(r->FindChild(u""), r->firstChild->next);  // a text node has the empty name
  EXPECT_EQ(r->FindChild(u"I"), nullptr);

  std::string visited;
  LXmlChildIterator it;
  // First finds the first child with the name and Next goes on to the following one with the same
  // name. After the end, Next keeps returning false.
  for (bool more = it.First(r, u"i"); more; more = it.Next())
    visited += U8(it.Current()->attributes.Get(u"n", u"?"));
  EXPECT_EQ(visited, "123");
  EXPECT_FALSE(it.Next());
  EXPECT_FALSE(it.First(r, u"none"));

  LXmlElement copy(*r);
  EXPECT_EQ(DumpXml(&copy), DumpXml(r));
  // A copy has nodes of its own; sharing them would free them twice.
  EXPECT_NE(copy.firstChild, r->firstChild);
  LXmlElement assigned;
  assigned = copy;
  const LXmlElement& same = assigned;
  // Self-assignment must not free the children before they are copied.
  assigned = same;
  EXPECT_EQ(DumpXml(&assigned), DumpXml(r));

  // Children added from here on take over this flag. The copy above was made earlier and does not
  // have it, so its dump below shows no "!".
  r->preserveWhitespace = 1;
  LXmlElement* folder = CreateBaseFolderElement(r);
  ASSERT_NE(folder, nullptr);
  EXPECT_TRUE(folder->preserveWhitespace);
  LXmlElement* added = r->AppendTextChild(u"tail");
  ASSERT_NE(added, nullptr);
  EXPECT_TRUE(added->preserveWhitespace);
  // Setting a text turns the element into a text node: its name becomes null and the dump shows
  // only the text.
  EXPECT_TRUE(folder->SetText(u"now text"));
  EXPECT_EQ(folder->name, nullptr);
  EXPECT_EQ(DumpXml(r), "r(k=v,)!{i(n=1,)|\"text\"|i(n=2,)|j|i(n=3,)|\"now text\"|\"tail\"|}");

  // Parsing again replaces the children.
  std::u16string again = u"<only/>";
  char16_t error[260];
  LXmlReader reader(again.c_str(), error);
  // Only the children are replaced; the name r and the attribute k=v of the element parsed into
  // stay.
  reader.Parse(&copy);
  EXPECT_EQ(DumpXml(&copy), "r(k=v,){only|}");
}

TEST(XmlElement, LongSiblingListsFreeWithoutDeepRecursion) {
  std::string xml = "<r>";
  // One stack frame per sibling would go 50,000 deep here, both when copying and when the two
  // trees are freed at the end of the test.
  for (int i = 0; i < 50000; ++i) xml += "<i/>";
  xml += "</r>";
  ParsedXml p(xml);
  EXPECT_EQ(p.Error(), "");
  LXmlElement copy(p.document);
  EXPECT_NE(copy.firstChild->firstChild, nullptr);
}

}  // namespace

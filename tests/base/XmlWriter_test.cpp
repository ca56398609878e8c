/*
 * Checks the two output forms of an XML tree: the indented one, with tabs and CR LF, and the
 * compact one, which adds no white space. Two helpers write the children of a document into a
 * string, and the tests compare that string with fixed text or parse it again and compare the
 * dumps of both trees. The round trips therefore depend on the reader dropping the tabs and line
 * breaks that the indented form adds. A last test covers the escaping function on its own,
 * including a target that is too small.
 */
#include "base/formats/XmlWriter.h"

#include <gtest/gtest.h>

#include <string>

#include "XmlTestTree.h"

namespace {

// The document node is only a nameless container, so its children are written one after another,
// each starting at the given level.
std::string Indented(const LXmlElement& document, int level = 0) {
  LStringA out;
  for (const LXmlElement* n = document.firstChild; n; n = n->next) WriteXmlIndented(n, &out, level);
  // The data pointer is null when nothing was written, and std::string must not be built from
  // null. The length is passed because the target has not been terminated.
  return out.data ? std::string(out.data, out.length) : "";
}

std::string Compact(const LXmlElement& document) {
  LStringA out;
  for (const LXmlElement* n = document.firstChild; n; n = n->next) WriteXmlCompact(n, &out);
  return out.data ? std::string(out.data, out.length) : "";
}

TEST(XmlWriter, IndentedAndCompactForms) {
  struct {
    const char* xml;
    const char* indented;
    // Null where only the indented form is compared. In the rows for the xml declaration, version
    // comes before encoding whatever the input order, and VERSION and an empty version are left
    // out.
    const char* compact;
  } cases[] = {
      {"<a><b/></a>", "<a>\r\n\t<b/>\r\n</a>\r\n", "<a><b/></a>"},
      {"<a>1 &lt; 2</a>", "<a>1 &lt; 2</a>\r\n", "<a>1 &lt; 2</a>"},
      {"<?xml encoding=\"UTF-8\" version=\"1.0\"?>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
      {"<?xml VERSION=\"2\" version=\"\"?>", "<?xml?>\r\n", "<?xml?>"},
      {"<a v=\"it's &quot;q&quot; &amp; &lt;\"/>", "<a v=\"it's &quot;q&quot; &amp; &lt;&gt;\"/>\r\n", nullptr},
      {"<!-- x -->", "<!-- x -->\r\n", "<!-- x -->"},
      {"<r><![CDATA[<b> & ]]></r>", "<r>\r\n\t<![CDATA[<b> & ]]>\r\n</r>\r\n", "<r><![CDATA[<b> & ]]></r>"},
      {"<!DOCTYPE svg [<!ENTITY x \"y\">]>", "<!DOCTYPE svg [<!ENTITY x \"y\">]>\r\n",
       "<!DOCTYPE svg [<!ENTITY x \"y\">]>"},
      {"<a>one\ntwo\r\nthree</a>", "<a>one\r\ntwo\r\nthree</a>\r\n", "<a>one\ntwo\nthree</a>"},
      {"<a>x<b>y</b>z</a>", "<a>\r\nx\t<b>y</b>\r\nz</a>\r\n", "<a>x<b>y</b>z</a>"},
      {"<a>caf\xC3\xA9 \xF0\x9F\x98\x80</a>", "<a>caf\xC3\xA9 \xF0\x9F\x98\x80</a>\r\n",
       "<a>caf\xC3\xA9 \xF0\x9F\x98\x80</a>"},
      {"<?pi a=\"1\"?>", "<?pi a=\"1\"?>\r\n", "<?pi a=\"1\"?>"},
  };
  for (const auto& c : cases) {
    ParsedXml p(std::string(c.xml));
    ASSERT_EQ(p.Error(), "") << c.xml;
    // A value with '>' (which the reader would take for the end of the tag).
    if (std::string(c.xml).find("it's") != std::string::npos)
      p.document.firstChild->attributes.SetString(u"v", u"it's \"q\" & <>");
    // A line break inside a text is written as CR LF here but as a single LF in the compact form.
    // In the attribute value the quotes are escaped and the apostrophe stays as it is.
    EXPECT_EQ(Indented(p.document), c.indented) << c.xml;
    if (c.compact) {
      EXPECT_EQ(Compact(p.document), c.compact) << c.xml;
    }
  }
}

TEST(XmlWriter, WhiteSpaceOnlyTextAndNegativeLevels) {
  LXmlElement document;
  LXmlElement* a = LXmlElement::NewNode(u"a", nullptr, false);
  ASSERT_NE(a, nullptr);
  document.firstChild = a;
  // Text of nothing but white space is left out of the indented form, so a closes as an empty
  // element; the compact form writes it unchanged.
  a->AppendTextChild(u" \t\r\n");
  EXPECT_EQ(Indented(document), "<a/>\r\n");
  EXPECT_EQ(Compact(document), "<a> \t\r\n</a>");
  LStringA out;
  // The result tells whether the node was written: false for the skipped text, true for the same
  // node in compact form.
  EXPECT_FALSE(WriteXmlIndented(a->firstChild, &out, 0));
  EXPECT_TRUE(WriteXmlCompact(a->firstChild, &out));

  ParsedXml nested(std::string("<a><b><c/></b><d>t</d></a>"));
  // With level -1 there are no tabs, and no line break follows a start tag or <c/>. With level 1
  // the whole tree moves one tab to the right.
  EXPECT_EQ(Indented(nested.document, -1), "<a><b><c/></b>\r\n<d>t</d>\r\n</a>\r\n");
  EXPECT_EQ(Indented(nested.document, 1), "\t<a>\r\n\t\t<b>\r\n\t\t\t<c/>\r\n\t\t</b>\r\n\t\t<d>t</d>\r\n\t</a>\r\n");
}

TEST(XmlWriter, TreesReadBackEqual) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" [<!ENTITY e \"x>y\">]>\n"
      "<!-- drawn by hand -->\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"50\">\n"
      "\t<title>Caf\xC3\xA9 &amp; \"bar\" &lt;1&gt; \xF0\x9F\x98\x80</title>\n"
      "\t<g transform=\"translate(1,2)\" style=\"fill:#f00;stroke:'none'\">\n"
      "\t\t<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>\n"
      "\t\t<text x=\"1\" label=\"a &amp; b &quot;c&quot; &lt;d&gt;\">line one\nline two</text>\n"
      "\t\t<style><![CDATA[ rect { fill: red; } a > b ]]></style>\n"
      "\t</g>\n"
      "\t<p>mixed <b>bold</b> tail</p>\n"
      "\t<empty></empty>\n"
      "</svg>\n";
  // Indented with tabs, as the writer indents: the reader trims them away.
  ParsedXml original(xml);
  ASSERT_EQ(original.Error(), "");
  const std::string tree = DumpXml(&original.document);
  // The indented text is parsed again and must give the same tree, so the added tabs and breaks
  // may not turn into text nodes.
  ParsedXml fromIndented(Indented(original.document));
  EXPECT_EQ(fromIndented.Error(), "");
  EXPECT_EQ(DumpXml(&fromIndented.document), tree);
  ParsedXml fromCompact(Compact(original.document));
  EXPECT_EQ(fromCompact.Error(), "");
  EXPECT_EQ(DumpXml(&fromCompact.document), tree);
  // Writing is stable: the second round gives the same text.
  EXPECT_EQ(Indented(fromIndented.document), Indented(original.document));

  // Indented with spaces, which the reader keeps as text nodes: the compact
  // form keeps them too, the indented form leaves white-space-only text out.
  std::string spaced = xml;
  // The replacement holds no tab, so each search finds a later one and the loop ends.
  for (size_t at; (at = spaced.find('\t')) != std::string::npos;) spaced.replace(at, 1, "  ");
  ParsedXml withSpaces(spaced);
  ParsedXml spacesCompact(Compact(withSpaces.document));
  EXPECT_EQ(DumpXml(&spacesCompact.document), DumpXml(&withSpaces.document));
  ParsedXml spacesIndented(Indented(withSpaces.document));
  EXPECT_EQ(DumpXml(&spacesIndented.document), tree);

  // Long comments and CDATA sections come back whole in both forms.
  std::string longCdata = "<r><![CDATA[" + std::string(1000, 'c') + "]]><!--" + std::string(500, 'm') + "--></r>";
  ParsedXml big(longCdata);
  // The input has no white space between its nodes, so the compact form has to equal it character
  // for character.
  EXPECT_EQ(Compact(big.document), longCdata);
}

TEST(AppendXmlEscaped, EscapesFiveCharactersAndCutsAtTheCapacity) {
  char16_t array[64];
  LFixedStringW target(array, 64);
  // Unlike the attribute values above, the apostrophe is escaped here too. Characters beyond ASCII
  // pass through.
  AppendXmlEscaped(&target, u"a\"b&c'd<e>f\u00e9");
  target.Terminate();
  EXPECT_EQ(std::u16string(array), u"a&quot;b&amp;c&apos;d&lt;e&gt;f\u00e9");

  char16_t small[4];
  LFixedStringW cut(small, 4);  // room for three characters
  // "&amp;" needs five units and three are free. The cut falls inside the escape and gives "&am";
  // it does not drop the escape as a whole.
  AppendXmlEscaped(&cut, u"&");
  cut.Terminate();
  EXPECT_EQ(std::u16string(small), u"&am");
}

}  // namespace

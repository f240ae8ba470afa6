/*
 * Runs tavix-cli check on small diagrams built in code and tests its exit status and its text,
 * JSON and SARIF output. The fixture's constructor saves the inputs in the scratch folder, and the
 * tests pass their names to Cli and compare the Run it returns. For SARIF the output is first
 * written to a file, which a Python program validates and sums up in one line for the test to
 * compare.
 */
#include "cli/CliRunner.h"

namespace tavix::test {
namespace {

// tavix-cli check as a build step: what it prints and the exit status it gives.
class CheckCliTest : public CliRunner {
 protected:
  CheckCliTest() {
    // Clean for the consistency report and for --all.
    Diagram("clean.ERD", [](TDrawingSurface& s) {
      TEntity* a = Add(s, "Customer");
      a->InsertKeyAttribute(0, "CustomerNo")->SetColumnType("Integer");
      TEntity* b = Add(s, "Invoice");
      b->InsertKeyAttribute(0, "InvoiceNo")->SetColumnType("Integer");
      Relate(s, a, b);
    });
    // Clean for the report, but an entity without a key and a reserved table name.
    Diagram("nokey.ERD", [](TDrawingSurface& s) {
      TEntity* e = Add(s, "Order");
      e->InsertNonKeyAttribute(0, "Note")->SetColumnType("VarChar(20)");
    });
    // A type the report finds.
    Diagram("badtype.ERD", [](TDrawingSurface& s) {
      TEntity* e = Add(s, "Item");
      e->InsertKeyAttribute(0, "Code")->SetColumnType("Strange(3)");
    });
    Put("notes.txt", "not a diagram\r\n");
  }
};

TEST_F(CheckCliTest, ExitStatusTellsWhetherAnythingWasFound) {
  // Status 0 means nothing was found, 1 means findings or an input that cannot be read as a
  // diagram, and 2 means a wrong command line. nokey.ERD gives 0 without --all and 1 with it,
  // because its two faults belong to the extra checks. The format changes the layout, not the
  // status.
  const struct {
    const char* args;
    int status;
  } cases[] = {
      {"check clean.ERD", 0},
      {"check clean.ERD --all", 0},
      {"check clean.ERD --all --target PostgreSQL --format sarif", 0},
      {"check nokey.ERD", 0},
      {"check nokey.ERD --all", 1},
      {"check nokey.ERD --all --format json", 1},
      {"check badtype.ERD", 1},
      {"check badtype.ERD --format sarif", 1},
      {"check notes.txt", 1},
      {"check missing.ERD", 1},
      {"check clean.ERD --format xml", 2},
      {"check clean.ERD --all --target Nothing", 2},
      {"check", 2},
  };
  for (const auto& c : cases) {
    const Run run = Cli(c.args);
    EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.out << run.err;
  }
}

TEST_F(CheckCliTest, TextIsTheWindowsReportWithASectionForAll) {
  // The part common to all three reports. Findings about entities follow it directly, and a blank
  // line with "End of Report" closes the text.
  const std::string head =
      "Information Model Consistency Check Report\n==========================================\n\n"
      "Checking Domains\n\nChecking Entities\n";
  EXPECT_EQ(Cli("check nokey.ERD").out, head + "\nEnd of Report\n");
  EXPECT_EQ(Cli("check badtype.ERD").out,
            head + "Entity: \"Item\" primarykey \"Code\" has an invalid data type.\n\nEnd of Report\n");
  // The target is typed as "sqlite" but printed as "SQLite": the report uses the program's own
  // spelling, not the user's.
  EXPECT_EQ(Cli("check nokey.ERD --all --target=sqlite").out,
            head +
                "\nChecking Tables for SQLite\nEntity: \"Order\" has no primary key.\n"
                "Entity: \"Order\" table \"Order\" is a reserved word for SQLite.\n\nEnd of Report\n");
}

TEST_F(CheckCliTest, JsonNamesRuleMessageAndPlace) {
  // No target is given, so InterBase4 in the expected text is the default that --all falls back
  // on. Without --all the target is null, as the second comparison shows.
  const Run run = Cli("check nokey.ERD --all --format json");
  // The whole output is compared, so key order, indentation and the final newline are fixed too.
  // Each triple backslash stands for one escaped quote in the JSON, around the names inside a
  // message.
  EXPECT_EQ(
      run.out,
      "{\n"
      "  \"file\": \"nokey.ERD\",\n"
      "  \"all\": true,\n"
      "  \"target\": \"InterBase4\",\n"
      "  \"findings\": [\n"
      "    {\n"
      "      \"rule\": \"no-primary-key\",\n"
      "      \"message\": \"Entity: \\\"Order\\\" has no primary key.\",\n"
      "      \"entity\": \"Order\"\n"
      "    },\n"
      "    {\n"
      "      \"rule\": \"reserved-name\",\n"
      "      \"message\": \"Entity: \\\"Order\\\" table \\\"Order\\\" is a reserved word for InterBase4.\",\n"
      "      \"entity\": \"Order\"\n"
      "    }\n"
      "  ]\n"
      "}\n");
  EXPECT_EQ(Cli("check clean.ERD --format json").out,
            "{\n  \"file\": \"clean.ERD\",\n  \"all\": false,\n  \"target\": null,\n  \"findings\": []\n}\n");
}

// The SARIF log is checked against the SARIF 2.1.0 schema itself and against the stricter
// schema of the parts it uses, with Python's jsonschema, and its content is read back.
TEST_F(CheckCliTest, SarifIsValidAndNamesTheDiagramFile) {
  // The space in the file name and the quote in the second type are there on purpose: the first
  // must be percent-encoded in the URI, the second escaped in the JSON.
  Diagram("my model.ERD", [](TDrawingSurface& s) {
    TEntity* e = Add(s, "Order");
    e->InsertKeyAttribute(0, "Id")->SetColumnType("Strange");
    e->InsertNonKeyAttribute(0, "Note")->SetColumnType("Odd\"type");
  });
  // One log with results and one without, so that an empty result list is validated as well.
  for (const char* args : {"check 'my model.ERD' --all --format sarif", "check clean.ERD --format sarif"}) {
    SCOPED_TRACE(args);
    const Run run = Cli(args);
    Put("log.sarif", run.out);
    // Each schema is checked for being a valid schema before the log is held against it. The loop
    // then tests what a schema cannot express: that every result points at artifact 0 and that its
    // ruleIndex leads to the rule named by its ruleId. A failed assert or validation ends Python
    // with a nonzero status, and the traceback lands in checked.out.
    const Run checked = Python(
        "import json, jsonschema\n"
        "schema = json.load(open('" TAVIX_CLI_TEST_DATA
        "/sarif-2.1.0-subset.schema.json'))\n"
        "jsonschema.Draft7Validator.check_schema(schema)\n"
        "log = json.load(open('log.sarif'))\n"
        "jsonschema.Draft7Validator(schema, format_checker=jsonschema.FormatChecker()).validate(log)\n"
        "sarif = json.load(open('" TAVIX_CLI_TEST_DATA "/sarif-schema-2.1.0.json'))\n"
        "jsonschema.Draft202012Validator.check_schema(sarif)\n"
        "jsonschema.Draft202012Validator(sarif, format_checker=jsonschema.FormatChecker()).validate(log)\n"
        "run = log['runs'][0]\n"
        "uri = run['artifacts'][0]['location']['uri']\n"
        "rules = [r['id'] for r in run['tool']['driver']['rules']]\n"
        "for r in run['results']:\n"
        "    assert r['locations'][0]['physicalLocation']['artifactLocation'] == {'uri': uri, 'index': 0}\n"
        "    assert rules[r['ruleIndex']] == r['ruleId']\n"
        "print(log['version'], uri, len(run['results']), ' '.join(r['ruleId'] for r in run['results']))\n");
    EXPECT_EQ(checked.status, 0) << checked.out;
    // The three results are the types of Id and Note and the table name Order; there is none for a
    // missing key, since Id is one. For clean.ERD the joined rule list is empty, which leaves the
    // space after the 0.
    if (std::string(args).find("my model") != std::string::npos)
      EXPECT_EQ(checked.out, "2.1.0 my%20model.ERD 3 invalid-type invalid-type reserved-name\n");
    else
      EXPECT_EQ(checked.out, "2.1.0 clean.ERD 0 \n");
  }
  // A log the schema refuses, so the validation above is known to bite.
  Put("bad.sarif", "{\"version\": \"2.1.0\", \"runs\": [{\"tool\": {\"driver\": {}}}]}");
  // Status 3 is kept for a refusal by the schema; any other Python error, such as a missing
  // module, ends with 1 and so cannot pass for one.
  const Run refused = Python(
      "import json, jsonschema, sys\n"
      "schema = json.load(open('" TAVIX_CLI_TEST_DATA
      "/sarif-2.1.0-subset.schema.json'))\n"
      "try:\n"
      "    jsonschema.validate(json.load(open('bad.sarif')), schema)\n"
      "except jsonschema.ValidationError as e:\n"
      "    print(e.message); sys.exit(3)\n");
  EXPECT_EQ(refused.status, 3) << refused.out;
  EXPECT_EQ(refused.out, "'name' is a required property\n");
  // The same log is held against the full schema too, because each of the two validations has to
  // be shown to refuse something.
  const Run refusedBySarif = Python(
      "import json, jsonschema, sys\n"
      "schema = json.load(open('" TAVIX_CLI_TEST_DATA
      "/sarif-schema-2.1.0.json'))\n"
      "try:\n"
      "    jsonschema.Draft202012Validator(schema).validate(json.load(open('bad.sarif')))\n"
      "except jsonschema.ValidationError as e:\n"
      "    print(e.message); sys.exit(3)\n");
  EXPECT_EQ(refusedBySarif.status, 3) << refusedBySarif.out;
  EXPECT_EQ(refusedBySarif.out, "'name' is a required property\n");
}

}  // namespace
}  // namespace tavix::test

// Importing SQL scripts: each script is also run into a real database (a PostgreSQL server
// of the fixture, an SQLite file), and the import must give what reverse engineering reads
// from that database, fact by fact.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "dbtools/DatabaseConfig.h"
#include "dbtools/DbFixture.h"
#include "dbtools/DbSession.h"
#include "dbtools/PgScriptReader.h"
#include "dbtools/PgServer.h"
#include "dbtools/ReverseEngineer.h"
#include "dbtools/ScriptImport.h"
#include "dbtools/drivers/PgDatabase.h"
#include "dbtools/drivers/SqliteDatabase.h"
#include "dbtools/drivers/StandardOpener.h"
#include "platform/Cancellation.h"
#include "surface/SurfaceFixture.h"

namespace tavix::test {
namespace {

// Every fact of a model, one line each: entities with their place, their attributes in
// order, relations with their copies, domains.
std::string ModelFacts(const TDrawingSurface& s) {
  // The text is compared as a whole, so the order of entities, attributes, relations and domains
  // counts as well as their values; two models that differ only in the place of one entity differ
  // here too.
  std::ostringstream out;
  for (const auto& e : s.Entities) {
    const TEntity& x = *e.Object;
    out << "entity " << x.EntityName() << " table=" << x.TableName() << " at " << x.Left() << "," << x.Top()
        << "\n";
    // Shared by the two lists so that a key column and another column are written alike but for
    // the leading word; a column that moves from one list to the other therefore shows up.
    const auto attributes = [&](const TAttributeList& list, const char* what) {
      for (const auto& a : list)
        out << "  " << what << " " << a.Object->Name() << " column=" << a.Object->ColumnName()
            << " type=" << a.Object->ColumnType() << " nulls=" << a.Object->AllowNulls << "\n";
    };
    attributes(x.PrimaryKey(), "key");
    attributes(x.Attributes(), "attribute");
  }
  for (const auto& r : s.Relations) {
    const TRelation& x = *r.Object;
    // Parent and Child are followed without a check, so each relation on the surface must have
    // both ends set.
    out << "relation " << x.RelationName() << " " << x.Parent->EntityName() << " -> " << x.Child->EntityName()
        << " primary=" << x.RelateToPrimaryKey() << " cardinality=" << int(x.Cardinality) << " copies=";
    // The copies are written as name and type in their own order, so a composite key whose columns
    // are swapped gives another text.
    for (const auto& c : x.ForeignKeys()) out << c.Object->Name() << ":" << c.Object->ColumnType() << " ";
    out << "\n";
  }
  for (const auto& d : s.Domains)
    out << "domain " << d.Object->Name() << " type=" << d.Object->DataType()
        << " rule=" << d.Object->ValidationRule() << "\n";
  return out.str();
}

std::string Join(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : ",") + s;
  return out;
}

// Every fact of a catalog outside the system schemas. A view's columns come from its
// query, which a script reader does not run; reverse engineering skips views.
std::string CatalogFacts(const TCatalog& c) {
  std::ostringstream out;
  for (const auto& t : c.Tables) {
    // Tables of the system schemas are left out, since the server's catalog may list them and no
    // script here creates them.
    if (t.System) continue;
    out << "table " << t.Name << " kind=" << int(t.Kind) << " partition-of=" << t.PartitionOf << "\n";
    // The view's own line is written before this, so a view missing on one side is still noticed;
    // its columns and keys stay out of the comparison.
    if (t.Kind == TTableKind::View || t.Kind == TTableKind::MaterializedView) continue;
    // The key position is written beside the key flag, so PRIMARY KEY (a, b) and PRIMARY KEY (b,
    // a) give different texts.
    for (const auto& f : t.Fields)
      out << "  column " << f.Name << " type=" << f.DeclaredType << " user-type=" << f.UserType
          << " kind=" << int(f.Kind) << " size=" << f.Size << " nullable=" << f.Nullable << " key=" << f.InKey
          << "/" << f.KeyPosition << "\n";
    for (const auto& k : t.UniqueKeys) out << "  unique " << k.Name << " (" << Join(k.Columns) << ")\n";
    // The referenced columns are written even where a script says only REFERENCES customer, so
    // what is left unsaid there has to be filled in alike on both sides.
    for (const auto& k : t.ForeignKeys)
      out << "  foreign key " << k.Name << " (" << Join(k.Columns) << ") -> " << k.RefTable << " ("
          << Join(k.RefColumns) << ")\n";
  }
  for (const auto& t : c.Types)
    out << "type " << t.Name << " kind=" << int(t.Kind) << " base=" << t.BaseType
        << " base-user=" << t.BaseUserType << " not-null=" << t.NotNull << " checks=" << Join(t.Checks)
        << " labels=" << Join(t.Labels) << "\n";
  return out.str();
}

class ScriptImport : public SurfaceFixture {
 protected:
  // The arranged layout is compared place by place, so the fixture's surface and those set up by
  // Prepare must start with the same size; change both together.
  ScriptImport() { surface.SetSize(768, 960); }

  // A new diagram's surface, measured as the fixture's.
  void Prepare(TDrawingSurface& s) {
    s.SetMeasureCanvas(&canvas);
    s.SetSize(768, 960);
  }

  // Reverse engineering of a real database, arranged.
  TReverseSummary Reverse(const std::string& database, TDrawingSurface& into) {
    // The opener is made first because the session is given it, and the table last because it
    // works through the session; they are destroyed in the opposite order.
    TStandardOpener opener;
    TDbSession session(TDatabaseConfig{}, opener);
    TDbTable table(session);
    return ReverseEngineer(database, session, table, into, {}, TReversePlacement::Arranged);
  }
};

// ---- PostgreSQL --------------------------------------------------------------------------

// Inline and out-of-line keys, composite and role-named foreign keys, quoted names, domains,
// an enum, comments and statements the model does not use.
const char* const kShopScript = R"sql(-- Orders schema, written by hand
/* a block
   comment */
CREATE SCHEMA sales;
CREATE DOMAIN positive_amount AS numeric(12,2) CHECK (VALUE > 0.00);
CREATE DOMAIN quantity AS integer NOT NULL CHECK (VALUE >= 1);
CREATE TYPE order_state AS ENUM ('open', 'paid', 'shipped');
CREATE TABLE customer (
  id serial PRIMARY KEY,
  "Full Name" varchar(80) NOT NULL,
  email text UNIQUE,       -- a unique key of its own
  created timestamp(3) with time zone,
  rating real
);
CREATE TABLE sales.product (code char(8) PRIMARY KEY, price positive_amount, tags text[]);
CREATE TABLE "Order" (
  customer_id integer NOT NULL REFERENCES customer,
  order_no integer NOT NULL,
  state order_state NOT NULL DEFAULT 'open',
  placed date,
  PRIMARY KEY (customer_id, order_no)
);
CREATE TABLE order_line (
  customer_id integer, order_no integer, line_no smallint,
  product_code char(8), qty quantity, amount positive_amount,
  billing_customer integer, shipping_customer integer,
  CONSTRAINT order_line_pk PRIMARY KEY (customer_id, order_no, line_no),
  FOREIGN KEY (customer_id, order_no) REFERENCES "Order" (customer_id, order_no)
);
ALTER TABLE ONLY order_line ADD CONSTRAINT line_product FOREIGN KEY (product_code) REFERENCES sales.product (code);
ALTER TABLE order_line ADD CONSTRAINT billed_to FOREIGN KEY (billing_customer) REFERENCES customer (id),
  ADD CONSTRAINT shipped_to FOREIGN KEY (shipping_customer) REFERENCES customer (id);
ALTER TABLE customer ALTER COLUMN rating SET NOT NULL;
ALTER TABLE customer ADD COLUMN note varchar;
CREATE VIEW open_orders AS SELECT * FROM "Order" WHERE state = 'open';
CREATE INDEX order_placed ON "Order" (placed);
CREATE FUNCTION total(integer) RETURNS numeric AS $$ SELECT 1::numeric $$ LANGUAGE sql;
CREATE FUNCTION touch() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NEW; END $$;
CREATE TRIGGER customer_touch BEFORE UPDATE ON customer FOR EACH ROW EXECUTE FUNCTION touch();
INSERT INTO customer ("Full Name", rating) VALUES ('Ann', 1), ('Bob', 2);
GRANT SELECT ON customer TO PUBLIC;
COMMENT ON TABLE customer IS 'people';
)sql";

// The types as the parser gives them and as the server writes them back.
const char* const kTypesScript = R"sql(
CREATE TABLE every_type (
  c1 int2, c2 int8, c3 float(3), c4 double precision, c5 numeric(10), c6 numeric, c7 decimal(8,3),
  c8 char, c9 character(5), c10 varchar, c11 bit(3), c12 bit varying(7), c13 interval,
  c14 interval day to second(2), c15 time(2), c16 timetz, c17 timestamp, c18 bytea, c19 uuid,
  c20 jsonb, c21 inet, c22 integer[][], c23 "char", c24 boolean, c25 bigserial, c26 money, c27 xml,
  c28 int4, c29 timestamptz(0), c30 interval year to month, c31 smallserial, c32 text[],
  c33 pg_catalog.varchar(9), c34 character varying(12)[], c35 dec
);
)sql";

// Changes after creation: renames, drops, a changed type, enum values added, a domain made
// NOT NULL, another schema on the search path, partitions, LIKE and a unique index.
const char* const kChangesScript = R"sql(
CREATE SCHEMA app;
SET search_path TO app, public;
CREATE TYPE level AS ENUM ('low', 'high');
ALTER TYPE level ADD VALUE 'mid' BEFORE 'high';
ALTER TYPE level ADD VALUE 'top';
CREATE DOMAIN code AS varchar(10);
ALTER DOMAIN code SET NOT NULL;
CREATE TABLE item (id bigint GENERATED ALWAYS AS IDENTITY, old_name text, dropped int, lvl level, c code);
ALTER TABLE item ADD PRIMARY KEY (id);
ALTER TABLE item RENAME COLUMN old_name TO title;
ALTER TABLE item DROP COLUMN dropped;
ALTER TABLE item ALTER COLUMN title TYPE varchar(200);
CREATE TABLE tmp (x int);
DROP TABLE tmp;
CREATE TABLE part (id bigint REFERENCES item, region int NOT NULL, note text) PARTITION BY LIST (region);
CREATE TABLE part_1 PARTITION OF part FOR VALUES IN (1);
CREATE TABLE copy_of_item (LIKE item);
CREATE UNIQUE INDEX item_title ON item (title);
CREATE TABLE public.tagged (id int PRIMARY KEY, item_id bigint CONSTRAINT tagged_item REFERENCES item (id));
ALTER TABLE public.tagged RENAME TO labels;
ALTER TABLE labels RENAME CONSTRAINT tagged_item TO label_item;
RESET search_path;
CREATE TABLE "Weird ""Name""" ("a.b" int PRIMARY KEY, "Upper" text);
CREATE TABLE child_of_weird (ref int REFERENCES "Weird ""Name""", ref2 int REFERENCES "Weird ""Name""");
CREATE TABLE self_ref (id int PRIMARY KEY, parent int REFERENCES self_ref);
CREATE TABLE src (id int PRIMARY KEY, a int UNIQUE, b int, c int);
CREATE UNIQUE INDEX src_bc ON src (b, c);
CREATE TABLE dst (LIKE src INCLUDING ALL);
CREATE TABLE dst2 (LIKE src INCLUDING INDEXES, extra int REFERENCES dst (a));
)sql";

// A script as pg_dump writes one (without its data): settings, every name qualified,
// sequences and defaults apart, keys added after the tables, ownership; and names long
// enough that the server cuts them and the names it gives to keys.
const char* const kDumpScript = R"sql(
SET statement_timeout = 0;
SET client_encoding = 'UTF8';
SET standard_conforming_strings = on;
SELECT pg_catalog.set_config('search_path', '', false);
SET check_function_bodies = false;
SET default_tablespace = '';
SET default_table_access_method = heap;
CREATE TYPE public.mood AS ENUM (
    'sad',
    'ok'
);
ALTER TYPE public.mood OWNER TO tavix;
CREATE TABLE public.person (
    id integer NOT NULL,
    name character varying(40) NOT NULL,
    mood public.mood,
    born timestamp without time zone
);
ALTER TABLE public.person OWNER TO tavix;
CREATE SEQUENCE public.person_id_seq
    AS integer
    START WITH 1
    INCREMENT BY 1
    NO MINVALUE
    NO MAXVALUE
    CACHE 1;
ALTER TABLE public.person_id_seq OWNER TO tavix;
ALTER SEQUENCE public.person_id_seq OWNED BY public.person.id;
CREATE TABLE public.a_table_whose_name_is_long_enough_to_be_cut_by_the_server_at_sixty_three (
    a_column_whose_name_is_long_enough_to_be_cut_by_the_server_too_yes integer,
    person_id integer
);
ALTER TABLE ONLY public.person ALTER COLUMN id SET DEFAULT nextval('public.person_id_seq'::regclass);
ALTER TABLE ONLY public.person
    ADD CONSTRAINT person_pkey PRIMARY KEY (id);
ALTER TABLE ONLY public.a_table_whose_name_is_long_enough_to_be_cut_by_the_server_at_sixty_three
    ADD FOREIGN KEY (a_column_whose_name_is_long_enough_to_be_cut_by_the_server_too_yes) REFERENCES public.person(id);
ALTER TABLE ONLY public.a_table_whose_name_is_long_enough_to_be_cut_by_the_server_at_sixty_three
    ADD FOREIGN KEY (person_id) REFERENCES public.person(id);
CREATE INDEX person_name ON public.person USING btree (name);
REVOKE ALL ON TABLE public.person FROM PUBLIC;
)sql";

// A materialized view with a unique index (as AdventureWorks has) and other indexes on it.
const char* const kMatviewScript = R"sql(
CREATE SCHEMA pe;
CREATE TABLE pe.state (id int PRIMARY KEY, code char(3) NOT NULL, name text);
CREATE MATERIALIZED VIEW pe.vstate AS SELECT id, code, name FROM pe.state WITH NO DATA;
CREATE UNIQUE INDEX ix_vstate ON pe.vstate USING btree (id, code);
CREATE INDEX ON pe.vstate (name);
ALTER MATERIALIZED VIEW pe.vstate RENAME COLUMN name TO title;
ALTER TABLE pe.vstate OWNER TO CURRENT_USER;
CREATE VIEW pe.codes AS SELECT code FROM pe.state;
ALTER VIEW pe.codes RENAME COLUMN code TO state_code;
CREATE TABLE pe.city (state_id int REFERENCES pe.state, name text);
)sql";

// DROP SCHEMA ... CASCADE: the schema's tables and types go, and with them the keys to those
// tables, the domains over those types and the columns of them in the schemas that stay.
const char* const kDropSchemaScript = R"sql(
CREATE SCHEMA s;
CREATE TYPE s.mood AS ENUM ('sad', 'ok');
CREATE DOMAIN s.code AS varchar(8);
CREATE TABLE s.a (id int PRIMARY KEY);
CREATE TABLE b (id int PRIMARY KEY, a_id int REFERENCES s.a, m s.mood, c s.code, keep int);
CREATE DOMAIN d2 AS s.code;
CREATE TABLE c (x d2 PRIMARY KEY, y int REFERENCES b);
DROP SCHEMA s CASCADE;
CREATE SCHEMA s;
CREATE TABLE s.a (z int);
DROP SCHEMA IF EXISTS gone;
)sql";

// Lines starting with a backslash inside a string, an escaped string, a dollar-quoted body and
// a comment are text there, not psql commands; semicolons there end nothing.
const char* const kBackslashScript = R"sql(
CREATE TABLE t (id int PRIMARY KEY, note text DEFAULT 'a
\b', tag text DEFAULT E'it\'s; fine');
CREATE FUNCTION f() RETURNS int LANGUAGE sql AS $body$ SELECT 1 /* a
\ comment; */ $body$;
CREATE TABLE u (t_id int REFERENCES t, /* a
\d t; */ n int);
CREATE FUNCTION g() RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT 1; SELECT 2; END;
CREATE TABLE v (u_n int, "a;b" int PRIMARY KEY);
)sql";

TEST_F(ScriptImport, PostgresScriptsGiveWhatTheServerBuildsFromThem) {
  // Everything below talks to a PostgreSQL server, so this has to stand before the first call on
  // TPgServer.
  TAVIX_REQUIRE_PG();
  const std::pair<const char*, const char*> cases[] = {
      {"shop", kShopScript},          {"types", kTypesScript},     {"changes", kChangesScript},
      {"dump", kDumpScript},          {"matview", kMatviewScript}, {"dropschema", kDropSchemaScript},
      {"backslash", kBackslashScript}};
  for (const auto& [name, script] : cases) {
    SCOPED_TRACE(name);
    const std::string db = std::string("import_") + name;
    // Starts from an empty database under this name; tables left from an earlier run would make
    // the CREATE statements fail.
    TPgServer::Recreate(db);
    // The server runs the script first, which also proves that it is valid PostgreSQL; the reader
    // under test gets the very same text.
    TPgServer::Execute(db, script);
    const std::string address = TPgServer::Address(db);

    TPgDatabase server(ResolveDatabaseName(address), nullptr);
    // Compares the two catalogs before any model is built. When this fails, the difference lies in
    // how the script was read; when only the model check below fails, it lies in what is built
    // from the catalog.
    EXPECT_EQ(CatalogFacts(ReadPostgresScript(script).Catalog), CatalogFacts(server.Catalog()));

    // Two separate surfaces, since both runs would otherwise add their entities to one diagram and
    // the second would meet the names of the first.
    TDrawingSurface imported;
    TDrawingSurface reversed;
    Prepare(imported);
    Prepare(reversed);
    const TScriptImportSummary summary = ImportSqlScript(script, TScriptDialect::PostgreSql, imported);
    const TReverseSummary read = Reverse(address, reversed);
    // Two empty models would be equal, so this makes sure that something was read.
    EXPECT_GT(imported.Entities.Count(), 0u);
    EXPECT_EQ(ModelFacts(imported), ModelFacts(reversed));
    // Only the reverse engineering part of the import summary has a counterpart on the other side;
    // the counts of unused statements belong to scripts alone.
    EXPECT_EQ(summary.Reverse.Lines(), read.Lines());
  }
}

TEST_F(ScriptImport, PostgresStatementsNotUsedAreCountedByKind) {
  const TScriptImportSummary summary = ImportSqlScript(kShopScript, TScriptDialect::PostgreSql, surface);
  EXPECT_EQ(summary.Unused.Lines(), (std::vector<std::string>{
                                        "Not used: 1 CREATE SCHEMA statement (line 4).",
                                        "Not used: 1 CREATE INDEX statement (line 36).",
                                        "Not used: 2 CREATE FUNCTION statements (first at line 37).",
                                        "Not used: 1 CREATE TRIGGER statement (line 39).",
                                        "Not used: 1 INSERT statement (line 40).",
                                        "Not used: 1 GRANT statement (line 41).",
                                        "Not used: 1 COMMENT statement (line 42).",
                                    }));
  // The model: four tables, the view skipped, five relations (the two to customer from
  // order_line under their constraints' names).
  EXPECT_EQ(surface.Entities.Count(), 4u);
  EXPECT_EQ(summary.Reverse.Skipped,
            std::vector<std::string>{"\"open_orders\" skipped: a view is not a table."});
  std::vector<std::string> relations;
  for (const auto& r : surface.Relations) relations.push_back(r.Object->RelationName());
  // Sorted so that the check does not depend on the order the relations were made in; capitals
  // sort before small letters, which puts Order_customer_id_fkey first.
  std::sort(relations.begin(), relations.end());
  // Keys without a name of their own get table, columns and fkey joined by underscores, as
  // PostgreSQL names them: order_line with customer_id and order_no gives
  // order_line_customer_id_order_no_fkey.
  EXPECT_EQ(relations, (std::vector<std::string>{"Order_customer_id_fkey", "billed_to", "line_product",
                                                 "order_line_customer_id_order_no_fkey", "shipped_to"}));
}

// A dump as pg_dump writes it: psql's backslash commands and COPY rows between the statements.
TEST_F(ScriptImport, PostgresDumpDataAndPsqlCommandsArePassedOver) {
  // The rows would change the result if they were read as SQL: the first holds a DROP TABLE t
  // between semicolons, the second an apostrophe that would open a string and swallow the CREATE
  // TABLE after it. The line with a backslash and a dot ends the rows.
  const std::string script =
      "\\connect shop\n"
      "CREATE TABLE t (id int PRIMARY KEY, name text);\n"
      "COPY public.t (id, name) FROM stdin;\n"
      "1\tAnn; DROP TABLE t;\n"
      "2\t'Bo\n"
      "\\.\n"
      "CREATE TABLE u (t_id int REFERENCES t);\n"
      "SELECT pg_catalog.setval('x', 1, false);\n";
  const TScriptImportSummary summary = ImportSqlScript(script, TScriptDialect::PostgreSql, surface);
  EXPECT_EQ(summary.Unused.Lines(),
            (std::vector<std::string>{"Not used: 1 psql \\connect statement (line 1).",
                                      "Not used: 1 COPY statement (line 3).",
                                      "Not used: 1 SELECT statement (line 8)."}));
  EXPECT_EQ(surface.Entities.Count(), 2u);
  EXPECT_EQ(surface.Relations.Count(), 1u);
}

// COPY as psql reads it: the statement over several lines, in any case, with options, and
// \copy; the rows follow the line the statement ends on, up to a line "\.". A backslash
// command may end a line of SQL, and \g sends the statement before it.
TEST_F(ScriptImport, PostgresCopyRowsAreFoundWhereverTheStatementEnds) {
  const std::string script =
      "CREATE TABLE t (id int PRIMARY KEY, name text);\n"
      "COPY public.t (id,\n"
      "  name)\n"
      "FROM stdin;\n"
      "1\tCREATE TABLE x (\n"
      "\\.\n"
      "copy t from STDIN with (format csv);\n"
      "2,\"\\.x\"\n"
      "\\.\r\n"
      "\\copy t from stdin\n"
      "3\tCREATE TABLE y (\n"
      "\\.\n"
      "COPY t TO stdout;\n"
      "COPY t FROM stdin; CREATE TABLE u (t_id int REFERENCES t);\n"
      "4\tCREATE TABLE z (\n"
      "\\.\n"
      "SELECT count(*) AS n FROM t \\gset\n"
      "CREATE TABLE w (n int) \\g\n";
  const TScriptImportSummary summary = ImportSqlScript(script, TScriptDialect::PostgreSql, surface);
  EXPECT_EQ(
      summary.Unused.Lines(),
      (std::vector<std::string>{
          "Not used: 4 COPY statements (first at line 2).", "Not used: 1 psql \\copy statement (line 10).",
          "Not used: 1 psql \\gset statement (line 17).", "Not used: 1 SELECT statement (line 17).",
          "Not used: 1 psql \\g statement (line 18)."}));
  EXPECT_EQ(surface.Entities.Count(), 3u);
  EXPECT_EQ(surface.Relations.Count(), 1u);
}

// Statements the model does not use are counted under their kind as SQL writes it.
TEST_F(ScriptImport, PostgresStatementKindsAreNamedAsSqlWritesThem) {
  // Each pair holds a statement and the kind it is counted under. The kind drops names and details
  // but keeps the words that tell actions apart: a named CHECK and a nameless one are both ALTER
  // TABLE ADD CHECK, while SET DEFAULT and DROP DEFAULT stay two kinds. Names such as u, s and w
  // are defined nowhere, so the reader must not insist on objects the model has no use for.
  const std::pair<const char*, const char*> cases[] = {
      {"ALTER TABLE t ADD CHECK (id > 0)", "ALTER TABLE ADD CHECK"},
      {"ALTER TABLE t ADD CONSTRAINT c CHECK (id > 0) NOT VALID", "ALTER TABLE ADD CHECK"},
      {"ALTER TABLE t ADD EXCLUDE USING gist (id WITH =)", "ALTER TABLE ADD EXCLUDE"},
      {"ALTER TABLE t ALTER COLUMN id DROP DEFAULT", "ALTER TABLE ALTER COLUMN DROP DEFAULT"},
      {"ALTER TABLE t ALTER COLUMN id SET DEFAULT 1", "ALTER TABLE ALTER COLUMN SET DEFAULT"},
      {"ALTER TABLE t DISABLE TRIGGER ALL", "ALTER TABLE DISABLE TRIGGER ALL"},
      {"ALTER TABLE t SET UNLOGGED", "ALTER TABLE SET UNLOGGED"},
      {"ALTER TABLE t REPLICA IDENTITY FULL", "ALTER TABLE REPLICA IDENTITY"},
      {"ALTER TEXT SEARCH CONFIGURATION c ADD MAPPING FOR word WITH simple",
       "ALTER TEXT SEARCH CONFIGURATION"},
      {"ALTER TEXT SEARCH DICTIONARY d (StopWords = english)", "ALTER TEXT SEARCH DICTIONARY"},
      {"CREATE TEXT SEARCH CONFIGURATION c (COPY = english)", "CREATE TEXT SEARCH CONFIGURATION"},
      {"CREATE TEXT SEARCH DICTIONARY d (TEMPLATE = simple)", "CREATE TEXT SEARCH DICTIONARY"},
      {"ALTER TEXT SEARCH CONFIGURATION c OWNER TO u", "ALTER TEXT SEARCH CONFIGURATION OWNER TO"},
      {"CREATE FOREIGN DATA WRAPPER w", "CREATE FOREIGN DATA WRAPPER"},
      {"CREATE SERVER s FOREIGN DATA WRAPPER w", "CREATE SERVER"},
      {"CREATE USER MAPPING FOR u SERVER s", "CREATE USER MAPPING"},
      {"CREATE OPERATOR CLASS c FOR TYPE int USING btree AS OPERATOR 1 <", "CREATE OPERATOR CLASS"},
      {"DROP OPERATOR FAMILY f USING btree", "DROP OPERATOR FAMILY"},
      {"ALTER DEFAULT PRIVILEGES GRANT SELECT ON TABLES TO u", "ALTER DEFAULT PRIVILEGES"},
      {"ALTER FUNCTION f() SET SCHEMA s", "ALTER FUNCTION SET SCHEMA"},
      {"ALTER PROCEDURE p() SECURITY DEFINER", "ALTER PROCEDURE"},
      {"CREATE PROCEDURE p() LANGUAGE sql AS 'SELECT 1'", "CREATE PROCEDURE"},
      {"CREATE STATISTICS st ON id, name FROM t", "CREATE STATISTICS"},
      {"REFRESH MATERIALIZED VIEW v", "REFRESH MATERIALIZED VIEW"},
      {"CREATE USER u", "CREATE USER"},
      {"START TRANSACTION", "START TRANSACTION"},
      {"ROLLBACK TO SAVEPOINT a", "ROLLBACK TO SAVEPOINT"},
      {"ANALYZE t", "ANALYZE"},
      {"SET CONSTRAINTS ALL DEFERRED", "SET CONSTRAINTS"},
      {"SELECT 1 AS x INTO TEMP y", "SELECT"},
  };
  for (const auto& [statement, kind] : cases) {
    SCOPED_TRACE(statement);
    const std::string script = std::string("CREATE TABLE t (id int, name text);\n") + statement + ";\n";
    EXPECT_EQ(ReadPostgresScript(script).Unused.Lines(),
              std::vector<std::string>{"Not used: 1 " + std::string(kind) + " statement (line 2)."});
  }
}

// What the model leaves out (a table made AS a query, a temporary or typed table, a view's
// columns and indexes) is passed over with what refers to it, and counted.
TEST_F(ScriptImport, PostgresObjectsNotModelledArePassedOverWithWhatDependsOnThem) {
  // The columns of made come from a query, so the table is left out; whatever names it afterwards,
  // under its old name or as made2, is counted and passed over. The same goes for like_made, a
  // copy of it, and for the temporary table scratch. The materialized view mv stays in the
  // catalog, but a table made LIKE it does not.
  const std::string script =
      "CREATE TABLE t (id int PRIMARY KEY);\n"
      "CREATE TABLE made AS SELECT id FROM t;\n"
      "ALTER TABLE made ADD PRIMARY KEY (id);\n"
      "CREATE UNIQUE INDEX made_id ON made (id);\n"
      "CREATE TABLE child (made_id int REFERENCES made, t_id int REFERENCES t);\n"
      "ALTER TABLE child ADD FOREIGN KEY (made_id) REFERENCES made (id);\n"
      "CREATE TABLE like_made (LIKE made);\n"
      "ALTER TABLE like_made ADD COLUMN x int;\n"
      "ALTER TABLE made RENAME TO made2;\n"
      "CREATE INDEX ON made2 (id);\n"
      "CREATE TEMP TABLE scratch (id int PRIMARY KEY);\n"
      "ALTER TABLE scratch ADD COLUMN y int;\n"
      "DROP TABLE scratch;\n"
      "CREATE MATERIALIZED VIEW mv AS SELECT id FROM t;\n"
      "CREATE UNIQUE INDEX mv_id ON mv (id);\n"
      "CREATE TABLE like_mv (LIKE mv);\n"
      "ALTER TABLE like_mv ADD PRIMARY KEY (id);\n";
  const TPgScriptSchema schema = ReadPostgresScript(script);
  EXPECT_EQ(schema.Unused.Lines(),
            (std::vector<std::string>{
                "Not used: 1 CREATE TABLE AS statement (line 2).",
                "Not used: 2 ALTER TABLE ADD PRIMARY KEY statements (first at line 3).",
                "Not used: 2 CREATE UNIQUE INDEX statements (first at line 4).",
                "Not used: 1 FOREIGN KEY statement (line 5).",
                "Not used: 1 ALTER TABLE ADD FOREIGN KEY statement (line 6).",
                "Not used: 2 CREATE TABLE statements (first at line 7).",
                "Not used: 2 ALTER TABLE ADD COLUMN statements (first at line 8).",
                "Not used: 1 ALTER TABLE RENAME statement (line 9).",
                "Not used: 1 CREATE INDEX statement (line 10).",
                "Not used: 1 CREATE TEMPORARY TABLE statement (line 11).",
                "Not used: 1 DROP TABLE statement (line 13).",
            }));
  std::vector<std::string> tables;
  for (const auto& t : schema.Catalog.Tables)
    tables.push_back(t.Name + "/" + std::to_string(t.ForeignKeys.size()));
  // child asks for three foreign keys and keeps one, the key to t; the two to made are gone, yet
  // the table itself stays. The tables come as child, mv, t and not in the script's order.
  EXPECT_EQ(tables, (std::vector<std::string>{"child/1", "mv/0", "t/0"}));
}

// A cancelled read stops between statements with the text the window knows.
TEST_F(ScriptImport, PostgresReadStopsWhenCancelled) {
  const std::string script = "CREATE TABLE a (id int);\nCREATE TABLE b (id int);\n";
  TCancelFlag cancel;
  // The same script is read once with the flag unset: this shows that passing a flag changes
  // nothing by itself and that the later stop comes from the cancel.
  EXPECT_EQ(ReadPostgresScript(script, &cancel).Catalog.Tables.size(), 2u);
  cancel.Cancel();
  try {
    ReadPostgresScript(script, &cancel);
    ADD_FAILURE() << "not cancelled";
  } catch (const EScriptError& e) {
    // EScriptError carries a line and points at the script, so a cancel must not arrive as one;
    // this handler stands first to tell the two apart.
    ADD_FAILURE() << "a script error: " << e.what();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Cancelled.");
  }
}

// What PostgreSQL refuses, or what this import does not read, stops the import at its line.
TEST_F(ScriptImport, PostgresScriptsRefusedSayTheLine) {
  const auto nested = [](int depth, const std::string& open, const std::string& close) {
    std::string s = "CREATE TABLE a (id int);\nSELECT ";
    for (int i = 0; i < depth; ++i) s += open;
    s += "1";
    for (int i = 0; i < depth; ++i) s += close;
    return s + ";\nCREATE TABLE b (id int);\n";
  };
  // The first two scripts are built with an explicit length, as a string made from the literal
  // alone would end at the NUL byte. The nesting cases reach their depth in different ways:
  // operators, parentheses, subqueries, CASE, signs and chains of UNION. A chain such as 1+1+1
  // counts as nested as well, because each further plus takes the sum before it as its left side.
  const struct {
    std::string script;
    int line;
    std::string detail;
  } cases[] = {
      {std::string("CREATE TABLE a (id int);\n\nSELECT '\0';\nCREATE TABLE b (id int);\n", 55), 3,
       "a NUL byte (character 0), which PostgreSQL does not accept in a script"},
      {std::string("CREATE TABLE a (id int);\n-- \0\n", 30), 2, "a NUL byte"},
      {nested(80000, "1+", ""), 2, "the statement nests more than 10000 levels deep"},
      {nested(80000, "(", ")"), 2, "the statement nests more than 10000 levels deep"},
      {nested(20000, "(SELECT ", ")"), 2, "the statement nests more than 10000 levels deep"},
      {nested(20000, "CASE WHEN true THEN 1 ELSE ", " END"), 2,
       "the statement nests more than 10000 levels deep"},
      {nested(40000, "-+", ""), 2, "the statement nests more than 10000 levels deep"},
      {nested(20000, "1, 1 UNION ALL SELECT ", ""), 2, "the statement nests more than 10000 levels deep"},
      {nested(20000, "1 FROM t JOIN u ON a = 1 AND b = 2 JOIN v ON true WHERE x = 1, 2 UNION SELECT ", ""), 2,
       "the statement nests more than 10000 levels deep"},
      {"CREATE SCHEMA s;\nCREATE TABLE s.a (id int);\nDROP SCHEMA s;", 3,
       "cannot drop schema \"s\" because other objects depend on it"},
      {"CREATE TYPE e AS ENUM ('x');\nCREATE TABLE a (v e);\nDROP TYPE e;", 3,
       "cannot drop type \"e\" because other objects depend on it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script.substr(0, 80));
    try {
      ImportSqlScript(c.script, TScriptDialect::PostgreSql, surface);
      ADD_FAILURE() << "no error";
    } catch (const EScriptError& e) {
      EXPECT_EQ(e.Line(), c.line) << e.what();
      EXPECT_NE(e.Detail().find(c.detail), std::string::npos) << e.what();
    }
    // Checked after each case on the one surface they all share: the script is read to its end
    // before building begins, so the valid table in front of the error leaves no entity.
    EXPECT_EQ(surface.Entities.Count(), 0u);
  }
  // Nesting up to the limit is read.
  std::string deep = "SELECT 1";
  // Starts at 1 because the first 1 is already in the text: with the limit of 10000 the loop
  // appends +1 9999 times, and the expression it makes must still be accepted.
  for (int i = 1; i < kMaxPgNesting; ++i) deep += "+1";
  EXPECT_EQ(ReadPostgresScript(deep + ";\n").Unused.Lines(),
            std::vector<std::string>{"Not used: 1 SELECT statement (line 1)."});
}

struct TBadScript {
  TScriptDialect dialect;
  std::string script;
  int line;
  std::string detail;  // a part of the message
};

// Scripts that fail at a line, with what is wrong there.
std::vector<TBadScript> BadScripts() {
  using namespace std::string_literals;
  const std::string accents = "-- " + std::string(60, 'x') + [] {
    std::string s;
    for (int i = 0; i < 60; ++i) s += "\xC3\xA9";  // é
    return s;
  }() + "\nSELECT 1;\nSELEC 2;\n";
  const auto pg = TScriptDialect::PostgreSql;
  const auto lite = TScriptDialect::Sqlite;
  return {
      {pg, "CREATE TABLE a (id int);\nCREAT TABLE b (id int);", 2, "syntax error at or near \"CREAT\""},
      {pg, accents, 3, "syntax error at or near \"SELEC\""},
      {pg, "CREATE TABLE a (id int DEFAULT 'x);\n", 1, "unterminated quoted string"},
      {pg, "\n\nCREATE TABLE a (id int PRIMARY KEY, id2 int PRIMARY KEY);", 3,
       "multiple primary keys for table \"a\" are not allowed"},
      {pg, "CREATE TABLE a (id int);\nALTER TABLE b ADD COLUMN x int;", 2, "relation \"b\" does not exist"},
      {pg, "CREATE TABLE a (id int);\n-- again\nCREATE TABLE a (id int);", 3,
       "relation \"a\" already exists"},
      {pg, "CREATE TABLE a (id int, PRIMARY KEY (nope));", 1, "column \"nope\" named in key does not exist"},
      {pg, "CREATE TABLE a (id int REFERENCES missing);", 1, "relation \"missing\" does not exist"},
      {pg, "CREATE TABLE a (id int);\nCREATE TABLE b (x int REFERENCES a);", 2,
       "there is no primary key for referenced table \"a\""},
      {pg, "CREATE TYPE e AS ENUM ('a');\nCREATE DOMAIN e AS int;", 2, "type \"e\" already exists"},
      {lite, "CREATE TABLE a (id INTEGER);\n\nCREATE TABLE b (id INTEGER,);", 3, "syntax error"},
      {lite, "CREATE TABLE a (id INTEGER PRIMARY KEY);\nINSERT INTO a VALUES (1);\nINSERT INTO a VALUES (1);",
       3, "UNIQUE constraint failed"},
      {lite, "CREATE TABLE a (id INTEGER);\nCREATE TABLE a (x);", 2, "table a already exists"},
      {lite, "\nATTACH 'attached.db' AS x;", 2, "not authorized"},
      // SQLite would end the script at the NUL without a word.
      {lite, "CREATE TABLE a (id INTEGER);\nCREATE TABLE b (x);\0\nCREATE TABLE c (z);\n"s, 2,
       "the script holds a NUL byte"},
  };
}

TEST_F(ScriptImport, BadScriptsSayTheLineAndBuildNothing) {
  for (const auto& c : BadScripts()) {
    SCOPED_TRACE(c.script);
    try {
      ImportSqlScript(c.script, c.dialect, surface);
      ADD_FAILURE() << "no error";
    } catch (const EScriptError& e) {
      EXPECT_EQ(e.Line(), c.line) << e.what();
      EXPECT_NE(e.Detail().find(c.detail), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()), "line " + std::to_string(c.line) + ": " + e.Detail());
    }
    EXPECT_EQ(surface.Entities.Count(), 0u);
  }
  // The refused ATTACH must not have made its file either; the name is relative, so the working
  // directory of the test is looked at.
  EXPECT_FALSE(std::filesystem::exists("attached.db"));
}

// The import the commands run: the text the user sees, "Cannot import", the script's name,
// its line and what is wrong there, from each of its steps.
TEST_F(ScriptImport, TheCommandsImportSaysCannotImportWithTheLine) {
  for (const auto& c : BadScripts()) {
    SCOPED_TRACE(c.script);
    std::string detail;
    try {
      // Read once through the throwing function to get the full detail, as the table of scripts
      // holds only a part of it. The expected text can then be compared exactly.
      ReadSqlScript(c.script, c.dialect, "shop.sql");
      ADD_FAILURE() << "no error";
    } catch (const EScriptError& e) {
      detail = e.Detail();
    }
    const std::string expected = "Cannot import \"shop.sql\": line " + std::to_string(c.line) + ": " + detail;
    // The same failure through the functions that give a result in place of an exception: the read
    // step alone first, then read and build in one call. Both must give the same text.
    const TResultOf<TScriptDatabase> read = ReadScriptForImport(c.script, c.dialect, "shop.sql");
    EXPECT_TRUE(read.Failed());
    EXPECT_EQ(read.Message(), expected);
    EXPECT_EQ(read.Value().Database, nullptr);
    const TResultOf<TScriptImportSummary> imported = ImportScript(c.script, c.dialect, surface, "shop.sql");
    EXPECT_TRUE(imported.Failed());
    EXPECT_EQ(imported.Message(), expected);
    EXPECT_EQ(surface.Entities.Count(), 0u) << "nothing is built from a script that cannot be read";
  }

  // The build fails on the database the read made: what was built stays.
  auto broken = std::make_unique<TFakeDatabase>();
  // A database made by hand takes the place of a read script, as this failure has to come from the
  // build: a is read whole, then b fails when it is opened.
  broken->Tables = {{"a", {Fld("id", ftInteger, 0, true)}}, {"b", {}}};
  broken->FailingTable = "b";
  TScriptDatabase script;
  script.Name = "shop.sql";
  script.Database = std::move(broken);
  const TResultOf<TScriptImportSummary> built = BuildImportFromScript(std::move(script), surface);
  EXPECT_TRUE(built.Failed());
  // The script's name is in front, but no line is given: the build works on the tables and no
  // longer on the text.
  EXPECT_EQ(built.Message(), "Cannot import \"shop.sql\": Cannot open table \"b\": damaged.");
  EXPECT_EQ(surface.Entities.Count(), 2u);
}

TEST_F(ScriptImport, TheCommandsImportGivesTheSummaryOfAGoodScript) {
  const std::string script =
      "CREATE TABLE a (id int PRIMARY KEY);\nCREATE TABLE b (a_id int REFERENCES a);\n"
      "CREATE FUNCTION f() RETURNS int AS $$ SELECT 1 $$ LANGUAGE sql;\n";
  // Not const, because the value inside is moved out of it for the build.
  TResultOf<TScriptDatabase> read = ReadScriptForImport(script, TScriptDialect::PostgreSql, "shop.sql");
  ASSERT_TRUE(read.Ok()) << read.Message();
  EXPECT_EQ(read.Value().Name, "shop.sql");
  ASSERT_NE(read.Value().Database, nullptr);
  const TResultOf<TScriptImportSummary> built = BuildImportFromScript(std::move(read.Value()), surface);
  ASSERT_TRUE(built.Ok()) << built.Message();
  EXPECT_EQ(built.Value().Lines(),
            (std::vector<std::string>{"Tables read: 2.", "Relations made: 1.",
                                      "Not used: 1 CREATE FUNCTION statement (line 3)."}));
  TDrawingSurface again;
  Prepare(again);
  const TResultOf<TScriptImportSummary> imported = ImportScript(script, TScriptDialect::PostgreSql, again);
  ASSERT_TRUE(imported.Ok()) << imported.Message();
  EXPECT_EQ(imported.Value().Lines(), built.Value().Lines());
  EXPECT_EQ(ModelFacts(again), ModelFacts(surface));
}

// ---- SQLite ------------------------------------------------------------------------------

const char* const kLibraryScript = R"sql(-- A library, written by hand for SQLite
PRAGMA foreign_keys = ON;
CREATE TABLE author (id INTEGER PRIMARY KEY, "Full Name" VARCHAR(60) NOT NULL, born DATE);
CREATE TABLE "Book Shelf" (room TEXT, shelf INTEGER, capacity SMALLINT, PRIMARY KEY (room, shelf));
CREATE TABLE book (
  isbn CHAR(13) PRIMARY KEY,
  title TEXT NOT NULL,
  author_id INTEGER NOT NULL REFERENCES author,
  editor_id INTEGER REFERENCES author(id),   /* a second role of author */
  room TEXT, shelf INTEGER,
  price DECIMAL(8,2),
  FOREIGN KEY (room, shelf) REFERENCES "Book Shelf" (room, shelf)
);
CREATE TABLE loan (isbn CHAR(13) REFERENCES book, lent_on DATETIME, back BOOLEAN, PRIMARY KEY (isbn, lent_on));
ALTER TABLE author ADD COLUMN died DATE;
CREATE INDEX book_title ON book (title);
CREATE UNIQUE INDEX author_name ON author ("Full Name");
CREATE VIEW long_loans AS SELECT * FROM loan;
CREATE TRIGGER loan_check BEFORE INSERT ON loan BEGIN SELECT 1; END;
INSERT INTO author (id, "Full Name") VALUES (1, 'Ann');
INSERT INTO author (id, "Full Name") VALUES (2, 'Bo');
)sql";

TEST_F(ScriptImport, SqliteScriptsGiveWhatTheirDatabaseFileGives) {
  TTempDir dir;
  const std::string path = dir / "library.sqlite";
  ExecuteSqlite(path, kLibraryScript);
  TDrawingSurface reversed;
  Prepare(reversed);
  const TReverseSummary read = Reverse(path, reversed);
  const TScriptImportSummary summary = ImportSqlScript(kLibraryScript, TScriptDialect::Sqlite, surface);
  EXPECT_EQ(ModelFacts(surface), ModelFacts(reversed));
  EXPECT_EQ(summary.Reverse.Lines(), read.Lines());
  EXPECT_EQ(surface.Entities.Count(), 4u);
  // Two from book to author, one for each role, one from book to "Book Shelf" over two columns,
  // and one from loan to book.
  EXPECT_EQ(surface.Relations.Count(), 4u);
  // The trigger's body holds a semicolon of its own and is still one statement. ALTER TABLE,
  // CREATE UNIQUE INDEX and CREATE VIEW are missing from the list, so they do not count as unused.
  EXPECT_EQ(summary.Unused.Lines(),
            (std::vector<std::string>{"Not used: 1 PRAGMA statement (line 2).",
                                      "Not used: 1 CREATE INDEX statement (line 16).",
                                      "Not used: 1 CREATE TRIGGER statement (line 19).",
                                      "Not used: 2 INSERT statements (first at line 20)."}));
}

// Tables named as the pragma functions the catalog is read with, in the file and in the
// import's in-memory database, where the script also makes temporary ones of those names
// (one with a row a foreign key refers to) in a transaction it leaves open.
TEST_F(ScriptImport, SqliteTablesNamedAsPragmaFunctionsAreRead) {
  const std::string tables =
      "CREATE TABLE pragma_table_info (id INTEGER PRIMARY KEY, code TEXT UNIQUE);\n"
      "CREATE TABLE pragma_foreign_key_list (id INTEGER PRIMARY KEY, info INTEGER REFERENCES "
      "pragma_table_info);\n"
      "CREATE TABLE pragma_index_list (a INTEGER, b INTEGER, PRIMARY KEY (a, b), UNIQUE (b, a));\n"
      "CREATE TABLE pragma_index_info (list_a INTEGER, list_b INTEGER, FOREIGN KEY (list_a, list_b) "
      "REFERENCES pragma_index_list);\n";
  const std::string script = "PRAGMA foreign_keys = ON;\nBEGIN;\n" + tables +
                             "CREATE TEMP TABLE Pragma_Table_Info (x INTEGER PRIMARY KEY);\n"
                             "CREATE TEMP TABLE kid (x REFERENCES Pragma_Table_Info);\n"
                             "INSERT INTO Pragma_Table_Info VALUES (1);\nINSERT INTO kid VALUES (1);\n"
                             "CREATE TEMP VIEW pragma_index_list AS SELECT 1;\n";
  TTempDir dir;
  const std::string path = dir / "pragmas.sqlite";
  ExecuteSqlite(path, tables);
  TDrawingSurface reversed;
  Prepare(reversed);
  const TReverseSummary read = Reverse(path, reversed);
  EXPECT_EQ(read.Lines(),
            (std::vector<std::string>{
                "Tables read: 4.", "Relations made: 2.",
                "Table \"pragma_table_info\": its unique key (code) is not built again; the model "
                "holds a unique key only as the Zero or One cardinality of a relation."}));
  const TScriptImportSummary summary = ImportSqlScript(script, TScriptDialect::Sqlite, surface);
  EXPECT_EQ(summary.Reverse.Lines(), read.Lines());
  EXPECT_EQ(ModelFacts(surface), ModelFacts(reversed));
  ASSERT_EQ(surface.Entities.Count(), 4u);
  for (const char* name :
       {"pragma_table_info", "pragma_foreign_key_list", "pragma_index_list", "pragma_index_info"})
    EXPECT_GE(surface.Entities.IndexOf(name), 0) << name;
}

// Unlike the bad scripts above, these need no mistake in the SQL: each one fails by the work or
// the data it asks for.
struct TRunawayScript {
  std::string script;
  int line;
  std::string detail;  // a part of the message
};

// Scripts an import stops, at the statement that went past what an import allows: a query
// that never ends, data copied until memory would run out, a value longer than any a script
// spells out. Stopped, the statement's line is given as for any failing statement.
TEST_F(ScriptImport, SqliteScriptsThatRunAwayAreStoppedAtTheirLine) {
  std::string doubling = "CREATE TABLE t (b BLOB);\nINSERT INTO t VALUES (zeroblob(10000000));\n";
  // Each of these lines doubles the table: 20, 40, 80 and 160 MB pass, and the next step would go
  // over the 257 MB allowed. Twelve lines are more than needed, so a limit that came too late
  // would show as a later line.
  for (int i = 0; i < 12; ++i) doubling += "INSERT INTO t SELECT b FROM t;\n";
  // Each case meets the limits in another way: a query without end, data that adds up over several
  // statements, data without end within one statement, and a single value that is too long. The
  // rows of 10 MB stay below the 17 MB one value may have, so the doubling is stopped by the
  // total.
  const TRunawayScript cases[] = {
      {"CREATE TABLE a (id INTEGER);\nWITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r)\n"
       "SELECT count(*) FROM r;\n",
       2, "the statement was stopped: the script does more work than an import allows"},
      // 10 MB rows doubled: 320 MB at line 7.
      {doubling, 7, "the statement was stopped: the script makes more data than an import holds (257 MB)"},
      {"CREATE TABLE t (b BLOB);\nINSERT INTO t SELECT randomblob(1000000) FROM\n"
       "  (WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r) SELECT i FROM r);\n",
       2, "the statement was stopped: the script makes more data than an import holds (257 MB)"},
      {"CREATE TABLE t (b BLOB);\n\nINSERT INTO t VALUES (zeroblob(100000000));\n", 3,
       "string or blob too big (an import holds values of up to 17 MB)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script.substr(0, 80));
    try {
      ImportSqlScript(c.script, TScriptDialect::Sqlite, surface);
      ADD_FAILURE() << "no error";
    } catch (const EScriptError& e) {
      EXPECT_EQ(e.Line(), c.line) << e.what();
      // The whole detail has to match here, with the limits it names, so a changed limit needs a
      // changed text in the cases.
      EXPECT_EQ(e.Detail(), c.detail);
    }
    EXPECT_EQ(surface.Entities.Count(), 0u);
  }
}

// Cancel: before the read starts, in both dialects, and from another thread while a statement
// runs (which would otherwise end on the bound of the work, with another text).
TEST_F(ScriptImport, ACancelledImportSaysCancelledAndBuildsNothing) {
  for (const auto dialect : {TScriptDialect::Sqlite, TScriptDialect::PostgreSql}) {
    TCancelFlag cancel;
    cancel.Cancel();
    const std::string script = "CREATE TABLE a (id int PRIMARY KEY);\n";
    const TResultOf<TScriptImportSummary> imported =
        ImportScript(script, dialect, surface, "shop.sql", &cancel);
    EXPECT_TRUE(imported.Failed());
    // A cancel gets neither "Cannot import" nor the script's name in front, unlike the failures of
    // a script.
    EXPECT_EQ(imported.Message(), "Cancelled.");
    const TResultOf<TScriptDatabase> read = ReadScriptForImport(script, dialect, "shop.sql", &cancel);
    EXPECT_EQ(read.Message(), "Cancelled.");
    EXPECT_EQ(read.Value().Database, nullptr);
    EXPECT_THROW(ImportSqlScript(script, dialect, surface, "shop.sql", &cancel), EDatabaseError);
    EXPECT_EQ(surface.Entities.Count(), 0u);
  }
  TCancelFlag cancel;
  // Gives the query 50 milliseconds to get going, so that the cancel meets a running statement.
  // The thread holds the flag by reference, which is why the flag is declared before it and the
  // thread is joined before the test ends.
  std::thread window([&cancel] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cancel.Cancel();
  });
  try {
    ReadSqlScript(
        "CREATE TABLE a (id INTEGER);\n\nWITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r) "
        "SELECT count(*) FROM r;\n",
        TScriptDialect::Sqlite, "shop.sql", &cancel);
    // Records the failure and goes on, where FAIL would return past the join below.
    ADD_FAILURE() << "no error";
  } catch (const EScriptError& e) {
    ADD_FAILURE() << e.what();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Cancelled.");
  }
  // A std::thread destroyed while still joinable ends the whole program, so the handlers above
  // must not return early.
  window.join();
}

// Scripts saved by editors: a byte order mark, Windows line ends, a name in Latin-1.
TEST_F(ScriptImport, ScriptsWithAByteOrderMarkOrLatin1NamesAreRead) {
  // The script starts with the three bytes of a UTF-8 byte order mark, and the byte E9 is é in
  // Latin-1 but not valid UTF-8 in this place. Only the last line is wrong SQL.
  const std::string script =
      "\xEF\xBB\xBF-- saved by an editor\r\nCREATE TABLE \"Caf\xE9\" (id INTEGER PRIMARY KEY);\r\n"
      "CREATE TABLE menu (cafe INTEGER REFERENCES \"Caf\xE9\");\r\nCREAT TABLE x;\r\n";
  for (const auto dialect : {TScriptDialect::Sqlite, TScriptDialect::PostgreSql}) {
    SCOPED_TRACE(dialect == TScriptDialect::Sqlite ? "sqlite" : "postgresql");
    try {
      ImportSqlScript(script, dialect, surface);
      ADD_FAILURE() << "no error";
    } catch (const EScriptError& e) {
      // Neither the mark nor the carriage returns may shift the count: the wrong statement is the
      // fourth line in both dialects.
      EXPECT_EQ(e.Line(), 4) << e.what();
    }
    const std::string good = script.substr(0, script.find("CREAT TABLE x"));
    TDrawingSurface s;
    Prepare(s);
    ImportSqlScript(good, dialect, s);
    ASSERT_EQ(s.Entities.Count(), 2u);
    EXPECT_EQ(s.Entities.Text(0), "Caf\xC3\xA9");
    // The relation shows that the name was converted alike where the table is made and where it is
    // referred to.
    EXPECT_EQ(s.Relations.Count(), 1u);
  }
}

TEST(ScriptImportNames, DialectsAndSqliteKinds) {
  // PostgreSQL is known under two names, and an unknown name gives nullopt instead of a default
  // dialect.
  EXPECT_EQ(ScriptDialectNamed("SQLite"), TScriptDialect::Sqlite);
  EXPECT_EQ(ScriptDialectNamed("postgres"), TScriptDialect::PostgreSql);
  EXPECT_EQ(ScriptDialectNamed("PostgreSQL"), TScriptDialect::PostgreSql);
  EXPECT_EQ(ScriptDialectNamed("mysql"), std::nullopt);
  // The kind is found past leading blanks and comments and is written in capitals. TEMP and UNIQUE
  // belong to it; IF NOT EXISTS, IF EXISTS and the object's name do not. REPLACE counts as INSERT,
  // since in SQLite it is short for INSERT OR REPLACE.
  const std::pair<const char*, const char*> kinds[] = {
      {"  -- note\n create temp table x (a)", "CREATE TEMP TABLE"},
      {"/* c */ CREATE UNIQUE INDEX IF NOT EXISTS i ON t (a)", "CREATE UNIQUE INDEX"},
      {"insert or replace into t values (1)", "INSERT"},
      {"REPLACE INTO t VALUES (1)", "INSERT"},
      {"drop view if exists v", "DROP VIEW"},
      {"Pragma user_version = 3", "PRAGMA"},
  };
  for (const auto& [text, kind] : kinds) EXPECT_EQ(SqliteStatementKind(text), kind) << text;
  // The guess has to work on whole scripts, and also on a single statement where one word,
  // bigserial or AUTOINCREMENT below, is the plainest sign of the dialect.
  EXPECT_EQ(GuessScriptDialect(kShopScript), TScriptDialect::PostgreSql);
  EXPECT_EQ(GuessScriptDialect(kChangesScript), TScriptDialect::PostgreSql);
  EXPECT_EQ(GuessScriptDialect(kDumpScript), TScriptDialect::PostgreSql);
  EXPECT_EQ(GuessScriptDialect("CREATE TABLE t (id bigserial PRIMARY KEY);"), TScriptDialect::PostgreSql);
  EXPECT_EQ(GuessScriptDialect(kLibraryScript), TScriptDialect::Sqlite);
  EXPECT_EQ(GuessScriptDialect("CREATE TABLE t (a INTEGER PRIMARY KEY AUTOINCREMENT);"),
            TScriptDialect::Sqlite);
}

}  // namespace
}  // namespace tavix::test

-- Extensions the server code relies on: hstore (rows copied inside the
-- server with the #= operator), unaccent (searches that ignore accents),
-- tablefunc (crosstab pivots of the statements), pg_trgm (indexes for the
-- searches of names, titles and codes by any part).
-- Every statement can run again on a database where it already ran.

CREATE EXTENSION IF NOT EXISTS hstore;
CREATE EXTENSION IF NOT EXISTS unaccent;
CREATE EXTENSION IF NOT EXISTS tablefunc;
CREATE EXTENSION IF NOT EXISTS pg_trgm;

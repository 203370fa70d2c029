-- Tables of a Vesk database.
-- Every statement can run again on a database where it already ran.

CREATE TABLE IF NOT EXISTS settings (
    token text NOT NULL PRIMARY KEY,
    value text
);

CREATE TABLE IF NOT EXISTS translations (
    idtrad serial PRIMARY KEY,
    language varchar(5) NOT NULL,
    context varchar(100) NOT NULL,
    token varchar(200) NOT NULL,
    translation text,
    UNIQUE (language, context, token)
);

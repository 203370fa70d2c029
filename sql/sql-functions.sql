-- Server functions, first part: loaded before the schema upgrade, so none
-- of them may need a table at creation time (PL/pgSQL bodies are checked
-- when they run). Also reloaded on demand.
-- Every statement can run again on a database where it already ran.

-- The two check digits of an IPI name number (the number with its check
-- digits, as stored): the digits before the last two, weighted 2, 3, 4...
-- from the rightmost, give 101 - (sum mod 101). A key of 100 or 101 matches
-- no number (NULL), nor does a number of two digits or fewer.
CREATE OR REPLACE FUNCTION ipi_key(ipi bigint) RETURNS integer
    LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
    body bigint;
    weight integer := 2;
    total bigint := 0;
    k integer;
BEGIN
    IF ipi < 100 THEN
        RETURN NULL;
    END IF;
    body := ipi / 100;
    WHILE body > 0 LOOP
        total := total + (body % 10) * weight;
        body := body / 10;
        weight := weight + 1;
    END LOOP;
    k := 101 - (total % 101)::integer;
    IF k >= 100 THEN
        RETURN NULL;
    END IF;
    RETURN k;
END $$;

-- An IPI name number as compared between sources: its digits only, left
-- padded with zeros to 11; NULL when it holds no digit.
CREATE OR REPLACE FUNCTION clean_ipi(ipi text) RETURNS text
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$ SELECT CASE WHEN d = '' THEN NULL ELSE lpad(d, 11, '0') END
   FROM (SELECT regexp_replace(ipi, '[^0-9]', '', 'g') AS d) s $$;

-- The short form of a work or rights-holder code, as imported codes are
-- compared: without the blanks and control characters around it and
-- without its leading zeros (a code of zeros only is empty).
CREATE OR REPLACE FUNCTION shortcode(code text) RETURNS text
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$ SELECT ltrim(regexp_replace(code, '^[\x01-\x20]+|[\x01-\x20]+$', '', 'g'), '0') $$;

-- A text reduced to its ASCII letters and digits and the LIKE wildcard %,
-- for searches that ignore accents (after unaccent), blanks and punctuation.
CREATE OR REPLACE FUNCTION onlyasciiandpercent(t text) RETURNS text
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$ SELECT regexp_replace(t, '[^A-Za-z0-9%]', '', 'g') $$;

-- The form in which the works list compares titles: without accents, case,
-- blanks or punctuation. Declared immutable so that an index can hold it
-- (the accent rules are the unaccent dictionary's, which a database keeps
-- as it is); its search path is fixed so that it reads the same dictionary
-- whoever calls it.
CREATE OR REPLACE FUNCTION titlesearchkey(t text) RETURNS text
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE SET search_path FROM CURRENT AS
$$ SELECT lower(onlyasciiandpercent(unaccent('unaccent'::regdictionary, t))) $$;

-- Realigns every sequence owned by a column of the table with the
-- column's highest value; an empty table starts again at 1.
CREATE OR REPLACE FUNCTION fixsequence(tablename text) RETURNS void
    LANGUAGE plpgsql AS $$
DECLARE
    rel regclass := to_regclass(format('public.%I', tablename));
    col record;
    seq text;
    top bigint;
BEGIN
    IF rel IS NULL THEN
        RAISE EXCEPTION 'fixsequence: no table % in schema public', tablename;
    END IF;
    FOR col IN SELECT attname FROM pg_attribute
               WHERE attrelid = rel AND attnum > 0 AND NOT attisdropped ORDER BY attnum LOOP
        seq := pg_get_serial_sequence(rel::text, col.attname);
        CONTINUE WHEN seq IS NULL;
        EXECUTE format('SELECT max(%I) FROM %s', col.attname, rel) INTO top;
        IF top IS NULL OR top < 1 THEN
            PERFORM setval(seq, 1, false);
        ELSE
            PERFORM setval(seq, top, true);
        END IF;
    END LOOP;
END $$;

-- Ids of a condition value: integers separated by commas.
CREATE OR REPLACE FUNCTION dynamicgroup_ids(v text, pairkey text) RETURNS integer[]
    LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    part text;
    ids integer[] := '{}';
BEGIN
    FOREACH part IN ARRAY string_to_array(COALESCE(v, ''), ',') LOOP
        part := btrim(part);
        CONTINUE WHEN part = '';
        IF part !~ '^[0-9]{1,9}$' THEN
            RAISE EXCEPTION 'dynamic group condition: "%" is not an id (%=)', part, pairkey;
        END IF;
        ids := ids || part::integer;
    END LOOP;
    IF cardinality(ids) = 0 THEN
        RAISE EXCEPTION 'dynamic group condition: %= names no id', pairkey;
    END IF;
    RETURN ids;
END $$;

-- The works a dynamic-group condition selects. The condition is pairs
-- KEY=value joined by "&"; the works must satisfy every pair. Keys:
--   IDAD=ids            works of these holders (share chain or rates)
--   IDADCOPYRIGHT=ids   works where they are in the share chain,
--     with ROLE=E|SE|ADM  ... in that role only
--   IDTAGGRP=tag        works of the groups carrying this group tag
--   TAG=tag             works carrying this work tag
--   IDEXPORT=id         works of this catalogue export
--   IDSOC=id            works of this company
--   DISQUE=id           works of this disc
--   FILM=id             works of this film
--   IDIMPORT=id         works of the lines of this royalty import
--   ALL                 every work
--   DONOTEXPORT         works kept out of the exports
-- Values are read as ids only, never as SQL.
CREATE OR REPLACE FUNCTION dynamicgroup_works(cond text, selfgroup integer DEFAULT NULL)
RETURNS TABLE (idoeu integer) LANGUAGE plpgsql STABLE AS $$
DECLARE
    pair text;
    k text;
    v text;
    role_filter text;
    ids integer[];
    sel integer[];
    result integer[] := NULL;
BEGIN
    IF cond IS NULL OR btrim(cond) = '' THEN
        RETURN;
    END IF;
    -- the role modifies IDADCOPYRIGHT, wherever it stands
    FOREACH pair IN ARRAY string_to_array(cond, '&') LOOP
        IF upper(btrim(split_part(pair, '=', 1))) = 'ROLE' THEN
            role_filter := upper(btrim(substr(pair, strpos(pair, '=') + 1)));
            IF role_filter NOT IN ('E', 'SE', 'ADM') THEN
                RAISE EXCEPTION 'dynamic group condition: unknown role "%"', role_filter;
            END IF;
        END IF;
    END LOOP;
    FOREACH pair IN ARRAY string_to_array(cond, '&') LOOP
        CONTINUE WHEN btrim(pair) = '';
        k := upper(btrim(split_part(pair, '=', 1)));
        v := CASE WHEN strpos(pair, '=') > 0 THEN substr(pair, strpos(pair, '=') + 1) END;
        CONTINUE WHEN k = 'ROLE';
        IF k NOT IN ('ALL', 'DONOTEXPORT') THEN
            ids := dynamicgroup_ids(v, k);
        END IF;
        CASE k
        WHEN 'IDAD' THEN
            SELECT array_agg(DISTINCT w) INTO sel FROM (
                SELECT c.idoeu AS w FROM copyrightad c WHERE c.idad = ANY (ids)
                UNION
                SELECT r.idoeu FROM royaltiesad r WHERE r.idad = ANY (ids) AND r.idoeu IS NOT NULL) s;
        WHEN 'IDADCOPYRIGHT' THEN
            SELECT array_agg(DISTINCT c.idoeu) INTO sel FROM copyrightad c
            WHERE c.idad = ANY (ids) AND (role_filter IS NULL OR upper(c.role) = role_filter);
        WHEN 'IDTAGGRP' THEN
            SELECT array_agg(DISTINCT og.idoeu) INTO sel FROM taglinks tl
            JOIN oegroupes og ON og.idgroupe = tl.idgroupe
            WHERE tl.idtag = ANY (ids) AND og.idgroupe IS DISTINCT FROM selfgroup;
        WHEN 'TAG' THEN
            SELECT array_agg(DISTINCT tl.idoeu) INTO sel FROM taglinks tl
            WHERE tl.idtag = ANY (ids) AND tl.idoeu IS NOT NULL;
        WHEN 'IDEXPORT' THEN
            SELECT array_agg(DISTINCT eo.idoeu) INTO sel FROM exports_oeuvres eo WHERE eo.idexport = ANY (ids);
        WHEN 'IDSOC' THEN
            SELECT array_agg(o.idoeu) INTO sel FROM oeu o WHERE o.idsociete = ANY (ids);
        WHEN 'DISQUE' THEN
            SELECT array_agg(DISTINCT d.idoeu) INTO sel FROM doeu d
            WHERE d.id_disque = ANY (ids) AND d.idoeu IS NOT NULL;
        WHEN 'FILM' THEN
            SELECT array_agg(DISTINCT f.idoeu) INTO sel FROM foeu f
            WHERE f.idoeu IS NOT NULL
              AND (f.idfilm = ANY (ids) OR f.codefilm IN (SELECT fi.codefilm FROM films fi WHERE fi.idfilm = ANY (ids)));
        WHEN 'IDIMPORT' THEN
            SELECT array_agg(DISTINCT r.idoeu) INTO sel FROM rights r
            WHERE r.idimport = ANY (ids) AND r.idoeu IS NOT NULL;
        WHEN 'ALL' THEN
            SELECT array_agg(o.idoeu) INTO sel FROM oeu o;
        WHEN 'DONOTEXPORT' THEN
            SELECT array_agg(o.idoeu) INTO sel FROM oeu o WHERE o.donotexport;
        ELSE
            RAISE EXCEPTION 'dynamic group condition: unknown key "%"', k;
        END CASE;
        sel := COALESCE(sel, '{}');
        IF result IS NULL THEN
            result := sel;
        ELSE
            SELECT COALESCE(array_agg(x), '{}') INTO result FROM unnest(result) x WHERE x = ANY (sel);
        END IF;
    END LOOP;
    RETURN QUERY SELECT DISTINCT x FROM unnest(COALESCE(result, '{}')) x;
END $$;

-- Replaces the member works of a group by those its condition selects
-- (replace false: only adds the missing ones). A group without condition
-- is left as it is. Returns the number of member works.
CREATE OR REPLACE FUNCTION rebuilddynamicgroup(groupid integer, replace boolean DEFAULT true)
RETURNS integer LANGUAGE plpgsql AS $$
DECLARE
    cond text;
    sel integer[];
    n integer;
BEGIN
    SELECT g.dynamiccondition INTO cond FROM groupes g WHERE g.idgroupe = groupid FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'rebuilddynamicgroup: no group %', groupid;
    END IF;
    IF cond IS NOT NULL AND btrim(cond) <> '' THEN
        sel := ARRAY(SELECT w.idoeu FROM dynamicgroup_works(cond, groupid) w);
        IF replace THEN
            DELETE FROM oegroupes og WHERE og.idgroupe = groupid AND NOT (og.idoeu = ANY (sel));
        END IF;
        INSERT INTO oegroupes (idgroupe, idoeu)
        SELECT groupid, x FROM unnest(sel) x
        ON CONFLICT (idgroupe, idoeu) DO NOTHING;
    END IF;
    SELECT count(*) INTO n FROM oegroupes og WHERE og.idgroupe = groupid;
    RETURN n;
END $$;

-- The operand of a clause as SQL text: the value as a literal cast to the
-- column's type, or NULL when the value is not one of that type.
CREATE OR REPLACE FUNCTION dyncond_literal(val text, coltype text) RETURNS text
LANGUAGE plpgsql STABLE AS $$
DECLARE
    lit text := format('%L::%s', val, coltype);
BEGIN
    IF val IS NOT NULL THEN
        EXECUTE 'SELECT ' || lit;
    END IF;
    RETURN lit;
EXCEPTION WHEN others THEN
    RETURN NULL;
END $$;

-- Keys of the rows of a table that satisfy a stored condition (tables
-- dynconditions and dyncondfields). The table is the condition's own, or the
-- one named (for instance a temporary table of new royalty lines). Clauses
-- on one field are joined by OR, fields by AND; nullvalue replaces a null
-- column value; operands are cast to the column's type, a decimal comma
-- read as a point for numbers; the lists of IN and NOT IN are separated by
-- ";" when they hold one, else by ",". Only columns of the table and the
-- twelve operators are taken, names quoted and operands passed as literals:
-- nothing stored in a condition becomes SQL text. A clause naming another
-- column or operator, or an operand not of the column's type, makes the
-- condition select nothing (with a warning).
CREATE OR REPLACE FUNCTION dynamiccondition_byid(iddyn integer, unused1 text DEFAULT NULL,
                                                 unused2 text DEFAULT NULL, tablename text DEFAULT NULL)
RETURNS TABLE (id integer) LANGUAGE plpgsql STABLE AS $$
DECLARE
    c record;
    f record;
    rel regclass;
    keycol text;
    coltype text;
    isnumber boolean;
    fname text;
    op text;
    lhs text;
    term text;
    lit1 text;
    lit2 text;
    sep text;
    field_terms text;
    cur_field text := NULL;
    where_sql text := 'true';
    items text[];
    item text;
    broken text := NULL;
BEGIN
    SELECT * INTO c FROM dynconditions d WHERE d.iddyncondition = iddyn;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'dynamiccondition_byid: no condition %', iddyn;
    END IF;
    rel := to_regclass(quote_ident(COALESCE(tablename, c.tablename, 'rights')));
    IF rel IS NULL THEN
        RAISE EXCEPTION 'dynamiccondition_byid: no table %', COALESCE(tablename, c.tablename);
    END IF;
    keycol := COALESCE(NULLIF(c.primarykey, ''), 'idright');
    IF NOT EXISTS (SELECT 1 FROM pg_attribute WHERE attrelid = rel AND attname = keycol AND attnum > 0
                   AND NOT attisdropped) THEN
        RAISE EXCEPTION 'dynamiccondition_byid: table % has no column %', rel, keycol;
    END IF;
    <<clauses>>
    FOR f IN SELECT * FROM dyncondfields df WHERE df.iddyncondition = iddyn
             ORDER BY lower(df.fieldname), df.iddyncondfield LOOP
        fname := lower(f.fieldname);
        op := upper(btrim(f.condop));
        coltype := NULL;
        SELECT format_type(a.atttypid, a.atttypmod), t.typcategory = 'N' INTO coltype, isnumber
        FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid
        WHERE a.attrelid = rel AND a.attname = fname AND a.attnum > 0 AND NOT a.attisdropped;
        IF coltype IS NULL THEN
            broken := format('table %s has no column %L', rel, f.fieldname);
            EXIT clauses;
        END IF;
        IF op IS NULL OR op NOT IN ('=', '<>', 'IS NULL', 'IS NOT NULL', '>', '>=', '<', '<=', 'BETWEEN', 'IN',
                                    'NOT BETWEEN', 'NOT IN') THEN
            broken := format('unknown operator %L', f.condop);
            EXIT clauses;
        END IF;
        lhs := format('t.%I', fname);
        IF f.nullvalue IS NOT NULL THEN
            lit1 := dyncond_literal(CASE WHEN isnumber THEN regexp_replace(f.nullvalue, ',', '.') ELSE f.nullvalue END,
                                    coltype);
            IF lit1 IS NULL THEN
                broken := format('%L is not a value of %s', f.nullvalue, f.fieldname);
                EXIT clauses;
            END IF;
            lhs := format('COALESCE(%s, %s)', lhs, lit1);
        END IF;
        IF op IN ('IS NULL', 'IS NOT NULL') THEN
            term := lhs || ' ' || op;
        ELSIF op IN ('IN', 'NOT IN') THEN
            sep := CASE WHEN strpos(COALESCE(f.value1, ''), ';') > 0 THEN ';' ELSE ',' END;
            items := '{}';
            FOREACH item IN ARRAY string_to_array(COALESCE(f.value1, ''), sep) LOOP
                CONTINUE WHEN btrim(item) = '';
                lit1 := dyncond_literal(CASE WHEN isnumber THEN regexp_replace(btrim(item), ',', '.')
                                        ELSE btrim(item) END, coltype);
                IF lit1 IS NULL THEN
                    broken := format('%L is not a value of %s', item, f.fieldname);
                    EXIT clauses;
                END IF;
                items := items || lit1;
            END LOOP;
            IF cardinality(items) = 0 THEN
                term := CASE WHEN op = 'IN' THEN 'false' ELSE 'true' END;
            ELSE
                term := format('%s %s (%s)', lhs, op, array_to_string(items, ', '));
            END IF;
        ELSE
            lit1 := dyncond_literal(CASE WHEN isnumber THEN regexp_replace(f.value1, ',', '.') ELSE f.value1 END,
                                    coltype);
            lit2 := dyncond_literal(CASE WHEN isnumber THEN regexp_replace(f.value2, ',', '.') ELSE f.value2 END,
                                    coltype);
            IF lit1 IS NULL OR lit2 IS NULL THEN
                broken := format('%L is not a value of %s', CASE WHEN lit1 IS NULL THEN f.value1 ELSE f.value2 END,
                                 f.fieldname);
                EXIT clauses;
            END IF;
            IF op IN ('BETWEEN', 'NOT BETWEEN') THEN
                term := format('%s %s %s AND %s', lhs, op, lit1, lit2);
            ELSE
                term := format('%s %s %s', lhs, op, lit1);
            END IF;
        END IF;
        IF cur_field IS DISTINCT FROM fname THEN
            IF cur_field IS NOT NULL THEN
                where_sql := where_sql || ' AND (' || field_terms || ')';
            END IF;
            cur_field := fname;
            field_terms := '(' || term || ')';
        ELSE
            field_terms := field_terms || ' OR (' || term || ')';
        END IF;
    END LOOP;
    IF broken IS NOT NULL THEN
        RAISE WARNING 'dynamiccondition_byid: condition % selects nothing: %', iddyn, broken;
        RETURN;
    END IF;
    IF cur_field IS NOT NULL THEN
        where_sql := where_sql || ' AND (' || field_terms || ')';
    END IF;
    RETURN QUERY EXECUTE format('SELECT t.%I::integer FROM %s t WHERE %s', keycol, rel, where_sql);
END $$;

-- Recomputes every group that has a condition.
CREATE OR REPLACE FUNCTION rebuildalldynamicgroups() RETURNS integer
    LANGUAGE plpgsql AS $$
DECLARE
    g integer;
    n integer := 0;
BEGIN
    FOR g IN SELECT idgroupe FROM groupes
             WHERE dynamiccondition IS NOT NULL AND btrim(dynamiccondition) <> '' ORDER BY idgroupe LOOP
        PERFORM rebuilddynamicgroup(g, true);
        n := n + 1;
    END LOOP;
    RETURN n;
END $$;

-- The first day of a SACEM distribution: one number per quarter, 501 being
-- the first quarter of 1983 (older numbers count quarters back); the zero
-- date of the program (30 December 1899) below 150.
CREATE OR REPLACE FUNCTION sacem_premjourrepart(numrepart integer) RETURNS date
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
SELECT CASE WHEN numrepart < 150 THEN DATE '1899-12-30'
            ELSE make_date(1983 + floor((numrepart - 501) / 4.0)::integer,
                           ((numrepart - 501) - floor((numrepart - 501) / 4.0)::integer * 4) * 3 + 1, 1)
       END $$;

-- The label of a SACEM distribution: its quarter and year ("Q1/2007") from
-- 501 on, "Pre 1983" from 150 to 500, "Ant." below.
CREATE OR REPLACE FUNCTION nomrepart(numrepart integer) RETURNS text
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
SELECT CASE WHEN numrepart <= 149 THEN 'Ant.'
            WHEN numrepart < 501 THEN 'Pre 1983'
            ELSE 'Q' || ((numrepart - 501) % 4 + 1)::text || '/' || (1983 + (numrepart - 501) / 4)::text
       END $$;

-- The shares of one work in one share column, normalised: scaled in
-- proportion so that they total 100, each rounded with arrondis (2
-- decimals, half away from zero); the cents that the rounding gains or
-- loses go to the largest share (the first of equal ones), so that the
-- result totals exactly 100. A null share stays null and counts as 0.
-- Nothing is scaled (the shares come back as they are) when their total is
-- 0 or when one of them is negative. The result has the length and the
-- order of the argument; NULL gives NULL.
-- Examples: {50,30,10} gives {55.56,33.33,11.11}; {1,1,1} gives
-- {33.34,33.33,33.33}; {60,NULL,60} gives {50,NULL,50}.
CREATE OR REPLACE FUNCTION normalizeshares(shares numeric[]) RETURNS numeric[]
    LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    total numeric;
    scaled numeric[];
    largest integer;
    i integer;
BEGIN
    IF shares IS NULL THEN
        RETURN NULL;
    END IF;
    SELECT COALESCE(sum(s), 0) INTO total FROM unnest(shares) s;
    IF total <= 0 OR EXISTS (SELECT 1 FROM unnest(shares) s WHERE s < 0) THEN
        RETURN shares;
    END IF;
    scaled := shares;
    FOR i IN 1 .. COALESCE(array_length(shares, 1), 0) LOOP
        IF shares[i] IS NOT NULL THEN
            scaled[i] := arrondis(shares[i] * 100 / total);
            IF largest IS NULL OR shares[i] > shares[largest] THEN
                largest := i;
            END IF;
        END IF;
    END LOOP;
    scaled[largest] := scaled[largest] + (100 - (SELECT sum(s) FROM unnest(scaled) s));
    RETURN scaled;
END $$;

-- The same for the share columns as they are stored (double precision).
CREATE OR REPLACE FUNCTION normalizeshares(shares double precision[]) RETURNS numeric[]
    LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT normalizeshares(shares::numeric[]) $$;

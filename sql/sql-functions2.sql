-- Server functions, second part: loaded after the schema upgrade, so they
-- may rely on every table. Also reloaded on demand.
-- Every statement can run again on a database where it already ran.

-- A materialized view is made again only when its definition changed: the
-- version of the definition is kept in its comment.
CREATE OR REPLACE FUNCTION pg_temp.vesk_matview(name text, version text, query text, keycol text)
RETURNS void LANGUAGE plpgsql AS $f$
DECLARE
    rel regclass := to_regclass(format('public.%I', name));
BEGIN
    IF rel IS NOT NULL AND obj_description(rel, 'pg_class') IS NOT DISTINCT FROM version THEN
        RETURN;
    END IF;
    EXECUTE format('DROP MATERIALIZED VIEW IF EXISTS public.%I', name);
    EXECUTE format('CREATE MATERIALIZED VIEW public.%I AS %s', name, query);
    EXECUTE format('CREATE UNIQUE INDEX %I ON public.%I (%I)', name || '_' || keycol || '_idx', name, keycol);
    EXECUTE format('COMMENT ON MATERIALIZED VIEW public.%I IS %L', name, version);
END $f$;

-- Per work, the names of its rights holders in one text.
SELECT pg_temp.vesk_matview('nomsad', 'nomsad 1', $q$
    SELECT c.idoeu, string_agg(DISTINCT a.nom, ', ' ORDER BY a.nom)::text AS aggname
    FROM copyrightad c JOIN ad a ON a.idad = c.idad
    WHERE a.nom IS NOT NULL
    GROUP BY c.idoeu
$q$, 'idoeu');

-- Per work, the names of its authors (creator roles) in one text.
SELECT pg_temp.vesk_matview('authorsnames', 'authorsnames 1', $q$
    SELECT c.idoeu, left(string_agg(DISTINCT a.nom, ', ' ORDER BY a.nom), 200)::varchar(200) AS names
    FROM copyrightad c
    JOIN ad a ON a.idad = c.idad
    JOIN roles r ON r.role = c.role AND r.type = 'A'
    WHERE a.nom IS NOT NULL
    GROUP BY c.idoeu
$q$, 'idoeu');

-- Numbers of quotes and invoices. The program stores a document without
-- number; on insert the document gets the next sequence number of its
-- company and kind (uniqueseq) and a number made from the company's format
-- (format_numerodevis for quotes, format_numerofacture for invoices):
-- %year% or %annee% is the year of the document's date (today when none),
-- %month% or %mois% its month, %seq% the sequence number on four digits. A
-- format without %seq% gets the sequence number appended; no format gives
-- "D" or "F", the year, "-" and the sequence number.
CREATE OR REPLACE FUNCTION bmdocs_number() RETURNS trigger
    LANGUAGE plpgsql AS $$
DECLARE
    fmt text;
    d date := COALESCE(NEW.datedoc, current_date);
BEGIN
    IF NEW.uniqueseq IS NULL OR NEW.number IS NULL THEN
        -- one numbering at a time per company and kind
        PERFORM pg_advisory_xact_lock(hashtext('bmdocs_number'), hashtext(NEW.idsociete::text || NEW.doctype));
    END IF;
    IF NEW.uniqueseq IS NULL THEN
        SELECT COALESCE(max(b.uniqueseq), 0) + 1 INTO NEW.uniqueseq
        FROM bmdocs b WHERE b.idsociete = NEW.idsociete AND b.doctype = NEW.doctype;
    END IF;
    IF NEW.number IS NULL THEN
        SELECT CASE WHEN NEW.doctype = 'F' THEN s.format_numerofacture ELSE s.format_numerodevis END
        INTO fmt FROM societes s WHERE s.idsociete = NEW.idsociete;
        fmt := COALESCE(NULLIF(btrim(fmt), ''), NEW.doctype || '%year%-%seq%');
        IF strpos(lower(fmt), '%seq%') = 0 THEN
            fmt := fmt || '%seq%';
        END IF;
        fmt := regexp_replace(fmt, '%(year|annee)%', to_char(d, 'YYYY'), 'gi');
        fmt := regexp_replace(fmt, '%(month|mois)%', to_char(d, 'MM'), 'gi');
        NEW.number := regexp_replace(fmt, '%seq%', lpad(NEW.uniqueseq::text, 4, '0'), 'gi');
    END IF;
    RETURN NEW;
END $$;
DROP TRIGGER IF EXISTS bmdocs_number ON bmdocs;
CREATE TRIGGER bmdocs_number BEFORE INSERT ON bmdocs
    FOR EACH ROW EXECUTE FUNCTION bmdocs_number();

-- The short name of an export file, read by the numbering of the exports.
CREATE OR REPLACE FUNCTION exports_canonicalname() RETURNS trigger
    LANGUAGE plpgsql AS $$
BEGIN
    IF NEW.canonicalname IS NULL AND NEW.nomfichier IS NOT NULL THEN
        NEW.canonicalname := regexp_replace(NEW.nomfichier, '^.*[\\/]', '');
    END IF;
    RETURN NEW;
END $$;
DROP TRIGGER IF EXISTS exports_canonicalname ON exports;
CREATE TRIGGER exports_canonicalname BEFORE INSERT OR UPDATE OF nomfichier, canonicalname ON exports
    FOR EACH ROW EXECUTE FUNCTION exports_canonicalname();

-- ---------------------------------------------------------------------------
-- Territories as sets of countries. A set is an integer array of TIS codes
-- of countries, sorted; NULL is the whole world. These helpers plan their
-- small look-ups as they like, whatever the caller set (findcontracts2
-- forbids nested loops and merge joins).

-- Every current country: the territories that are not obsolete and list no
-- members (areas list their members), the world excluded.
CREATE OR REPLACE FUNCTION tis_allcountries() RETURNS integer[]
    LANGUAGE sql STABLE PARALLEL SAFE SET enable_nestloop = on AS $$
    SELECT COALESCE(array_agg(DISTINCT t.tisn ORDER BY t.tisn), '{}')
    FROM territoires t
    WHERE NOT t.isobsolete AND t.tisn IS NOT NULL AND t.tisn <> 2136 AND btrim(COALESCE(t.members, '')) = ''
$$;

-- The countries a TIS code stands for: a country stands for itself; an area
-- (a territory whose column members lists codes, separated by blanks) for
-- the countries of its members, followed through areas within areas; the
-- world (2136, or an area that holds it) is NULL. A code that no current
-- territory carries stands for itself.
CREATE OR REPLACE FUNCTION tis_countries(code integer) RETURNS integer[]
    LANGUAGE sql STABLE PARALLEL SAFE SET enable_nestloop = on AS $$
    WITH RECURSIVE walk(c, depth) AS (
        SELECT code, 0
        UNION
        SELECT m::integer, w.depth + 1
        FROM walk w
        JOIN territoires t ON t.tisn = w.c AND NOT t.isobsolete
        CROSS JOIN LATERAL regexp_split_to_table(btrim(t.members), '[^0-9]+') m
        WHERE w.depth < 10 AND w.c <> 2136 AND m <> ''
    )
    SELECT CASE WHEN code IS NULL OR EXISTS (SELECT 1 FROM walk WHERE c = 2136) THEN NULL
                ELSE COALESCE((SELECT array_agg(DISTINCT w.c ORDER BY w.c) FROM walk w
                               WHERE NOT EXISTS (SELECT 1 FROM territoires t WHERE t.tisn = w.c AND NOT t.isobsolete
                                                 AND btrim(COALESCE(t.members, '')) <> '')), '{}') END
$$;

-- The short names of a set of countries: the small codes (the TIS number
-- where a territory has none) joined by commas in the order of the codes.
CREATE OR REPLACE FUNCTION tis_names(countries integer[]) RETURNS text
    LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN countries IS NULL THEN 'WORLD' ELSE
        (SELECT COALESCE(string_agg(COALESCE((SELECT NULLIF(btrim(t.smallcode), '') FROM territoires t WHERE t.tisn = x
                                              ORDER BY t.isobsolete, t.idterritoire LIMIT 1), x::text),
                                    ',' ORDER BY x), '')
         FROM unnest(countries) x) END
$$;

-- The countries of a country group: those of its included members less those
-- of its excluded ones. A group that includes the world is every country but
-- the excluded ones (NULL, the world, when it excludes none); a group without
-- members is empty.
CREATE OR REPLACE FUNCTION countrygroup_countries(idgroup integer) RETURNS integer[]
    LANGUAGE plpgsql STABLE SET enable_nestloop = on AS $$
DECLARE
    inc integer[] := '{}';
    exc integer[] := '{}';
    world boolean := false;
    m record;
    s integer[];
BEGIN
    FOR m IN SELECT g.tisn, COALESCE(g.include, true) AS include
             FROM tisningroups g WHERE g.idcountrygroup = idgroup AND g.tisn IS NOT NULL LOOP
        s := tis_countries(m.tisn);
        IF m.include THEN
            IF s IS NULL THEN world := true; ELSE inc := inc || s; END IF;
        ELSIF s IS NULL THEN
            RETURN '{}';
        ELSE
            exc := exc || s;
        END IF;
    END LOOP;
    IF world THEN
        IF cardinality(exc) = 0 THEN
            RETURN NULL;
        END IF;
        inc := tis_allcountries();
    END IF;
    RETURN ARRAY(SELECT DISTINCT x FROM unnest(inc) x WHERE NOT x = ANY (exc) ORDER BY x);
END $$;

-- The territory of a share-chain row (column tisn): the TIS code of a
-- territory, or the key of a country group. A code that names both stands
-- for both together, as the CWR writer reads stored chains; a code that names
-- neither stands for itself. NULL and 2136 are the world.
CREATE OR REPLACE FUNCTION chain_territory(code integer) RETURNS integer[]
    LANGUAGE plpgsql STABLE SET enable_nestloop = on AS $$
DECLARE
    isterr boolean;
    isgroup boolean;
    a integer[] := '{}';
    b integer[] := '{}';
BEGIN
    IF code IS NULL OR code = 2136 THEN
        RETURN NULL;
    END IF;
    isterr := EXISTS (SELECT 1 FROM territoires t WHERE t.tisn = code AND NOT t.isobsolete);
    isgroup := EXISTS (SELECT 1 FROM countrygroups g WHERE g.idcountrygroup = code);
    IF isgroup THEN
        b := countrygroup_countries(code);
        IF b IS NULL THEN RETURN NULL; END IF;
    END IF;
    IF isterr OR NOT isgroup THEN
        a := tis_countries(code);
        IF a IS NULL THEN RETURN NULL; END IF;
    END IF;
    RETURN ARRAY(SELECT DISTINCT x FROM unnest(a || b) x ORDER BY x);
END $$;

-- ---------------------------------------------------------------------------
-- findcontracts2(works, idthirdparty, exporttype): the share chains of works
-- as one recipient of the catalogue sees them.
--
-- works is an integer-array literal of work keys ("{12,57}"), or one key;
-- idthirdparty the recipient (a third party); exporttype the format the
-- chains are resolved for ("CWR", "Chrono", ...): every format gets the same
-- resolution. One row per link of a resolved chain, columns r_..., in no
-- particular order: callers order them (by work, r_lettrage and r_level).
--
-- The rule, as the publisher states it:
--
-- 1. The recipient's territory. A recipient covers the countries of the
--    country group it names (thirdparty.idcountrygroup), else the countries
--    of its own territory (thirdparty.idterritoire: a country, or an area
--    standing for its member countries), else the whole world. A recipient
--    that ignores territories (catexpignoreterritories) covers the whole
--    world, so that the works it gets are those we hold anywhere. An unknown
--    recipient covers the world and sees everything as stored (none of the
--    settings below).
-- 2. A work's chain is made of sub-chains, one per chain letter (lettrage;
--    the rows without letter form one more). Each is resolved on its own.
-- 3. Levels. Roles fall in three families: creators and every other role;
--    publishers (E, CE, XE); sub-publishers and administrators (SE, ES,
--    ADM). The levels of a sub-chain number the families it holds, from 1
--    up, without gaps: creators under an administrator with no publisher
--    are levels 1 and 2. The highest level of a sub-chain is its top.
-- 4. Territories. A row holds for the world when its territory (tisn) is
--    empty or 2136, else for the countries of that territory or country group
--    (see chain_territory). A code that is both a current territory and the
--    key of a country group stands for the countries of both, as the CWR
--    writer reads stored chains, and is reported as a list of countries. A
--    row counts only where it meets the recipient's territory. A link that
--    holds as stored wherever it meets the recipient's territory is reported
--    with its own territory (r_aggtisn, an integer-array literal; {2136} for
--    the world); a link that resolves otherwise (rules 5 and 7) is reported
--    once per part of the recipient's territory where it resolves alike, with
--    the countries of that part.
-- 5. Country rows before world rows. Where a holder has, in one sub-chain and
--    role, a row for a territory that lies within the territory of another of
--    its rows, the narrower row replaces the wider one in its countries: the
--    wider row is reported only for the rest of its territory ("WORLD excl.
--    FR" when it is the world), and not at all when nothing is left. Rows of
--    the same territory (a holder split in two) add up.
-- 6. General agreements. A row that names a general agreement (idcg) in force
--    (active, and today within its dates when it has any) reports its code and
--    CWR agreement type. When the row is a controlled publisher's and the
--    agreement's assignor is that publisher, the agreement's assignee joins
--    the sub-chain as its sub-publisher (role SE) in the agreement's country
--    group (the world when it names none), owning nothing and collecting the
--    agreement's share keys taken at the part it gives the assignee:
--    shareperf x ratioperf / 100 of the performing right, sharemech x
--    ratiomech / 100 of the mechanical right (a ratio left empty is 100),
--    nothing of synchronisation; unless the sub-chain holds that holder as a
--    sub-publisher already. An agreement no longer in force does nothing.
-- 7. Sub-publishers collect out of their publisher's share. A sub-publisher
--    descends from the publisher of the row named in its parent column, else
--    from the sub-chain's co-publishing manager, else from its first
--    publisher (an added sub-publisher from the agreement's assignor). In
--    each country where sub-publishers apply, their publisher's rows collect,
--    for each kind of right (performing, mechanical, synchronisation), what
--    the sub-publishers leave: the publisher's collected shares less theirs,
--    shared among the publisher's rows there in proportion to what each
--    collects. A publisher row whose collection so differs from country to
--    country is reported once per set of countries where it is the same.
--    Control stays each row's own: a controlled publisher whose collection an
--    uncontrolled sub-publisher takes whole in a country is reported there,
--    controlled, collecting nothing (r_willcollecthisshare false).
-- 8. Owned shares. The owned shares of a link (a holder in a role in a
--    sub-chain) are those of all its rows added up, reported once, on one of
--    its pieces (the one that holds the rest of the recipient's territory,
--    else the one of the lowest country), 0 on the others; so the owned
--    shares of a work add up to what its chain stores, as long as every link
--    that owns something holds somewhere in the recipient's territory (a
--    link reported nowhere owns nothing here). r_ori_... are the shares
--    stored on the row itself.
-- 9. Errors. Where sub-publishers collect more than their publisher holds, or
--    where their publisher has no row, the rows concerned are flagged
--    (r_iserror) and the publisher collects nothing.
-- 10. The recipient's export settings (thirdparty):
--    - viewsubpublishers false: the sub-publishers (SE), stored or added by
--      an agreement, are left out and their publishers collect in their
--      place, as if they were not in the chain (a sub-publisher's owned
--      share, normally none, goes with it);
--    - catexpidadsousedlist (holder keys, "{12,45}" or "12,45"): the
--      recipient's associated sub-publishers, which it sees even when it
--      does not see sub-publishers;
--    - catexpreplacelastadmwithidad (a holder): the last administrator of
--      each sub-chain (an ADM row that no other ADM row names as its parent)
--      is reported as that holder (r_idad, its name, codes, societies and
--      contract; r_idad_ori keeps where it came from); a key that names no
--      holder replaces nothing;
--    - catexpcollectacmechshares: the creators' collected mechanical shares
--      of a sub-chain are collected by its controlled publisher (the
--      co-publishing manager, else the first one stored), added to one of
--      that publisher's rows per territory code, and the creators collect
--      none; a sub-chain without controlled publisher keeps them;
--    - catexpignoreterritories: see rule 1.
-- 11. Other columns: r_ctrl the row's control flag (an added sub-publisher
--    takes its publisher's); r_willcollecthisshare whether the link collects
--    anything; r_lastinchain whether it is at the top of its sub-chain in its
--    territory; r_idad_ori the holder a sub-publisher descends from (else the
--    holder itself), r_idad_prev and r_idadparent the holder of the row named
--    in the parent column, or for a sub-publisher its publisher, -1 when none;
--    r_nbac the number of creators (A, C, CA, AC, AD, AR, XA, XC) of the
--    sub-chain; r_idcontrat and r_idtypecontrat the active contract of the
--    highest level (etage) among those of the work's groups to which the
--    holder is a party; r_idsprdde and r_idsprddr the societies named by the
--    holder's societede and societedr; r_idcountrygroup the country group a
--    link's territory comes from when it holds for a whole group, else -1
--    when it holds for the world, else 0 (a list of countries, in
--    r_aggtisn); r_aggtisnname the territory's short name: WORLD, a country
--    group's name when the link holds for the whole group, else the small
--    codes of the countries.
CREATE OR REPLACE FUNCTION findcontracts2(works text, idthirdparty integer, exporttype text)
RETURNS TABLE (
    r_rownum bigint, r_idoeu integer, r_lettrage text, r_idad_ori integer, r_idad_prev integer, r_idad integer,
    r_idadparent integer, r_level integer,
    r_perfowned double precision, r_mechowned double precision, r_syncowned double precision,
    r_ori_perfowned double precision, r_ori_mechowned double precision, r_ori_syncowned double precision,
    r_ctrl boolean, r_role text, r_fullname text, r_lastname text, r_firstname text, r_codeipi text,
    r_roletype text, r_isunknown boolean, r_is_us boolean, r_idcontrat integer, r_idtypecontrat integer,
    r_aggtisn text, r_idcountrygroup integer, r_idsprdde integer, r_idsprddr integer, r_aggtisnname text,
    r_codecg text, r_cwr_agreementtype text, r_iserror boolean, r_willcollecthisshare boolean,
    r_lastinchain boolean, r_perfcoll double precision, r_mechcoll double precision,
    r_synccoll double precision, r_nbac integer)
-- The planner cannot know how few rows the steps for sub-publishers and
-- territories keep: with hash joins only, every step stays linear. The costs
-- that forbidding them gives would start the just-in-time compiler, which
-- costs seconds and saves nothing here.
LANGUAGE plpgsql STABLE SET enable_nestloop = off SET enable_mergejoin = off SET jit = off AS $$
#variable_conflict use_column
DECLARE
    ids integer[];
    recip integer[];     -- the recipient's countries; NULL: the world
    recipgroup integer;  -- the country group they come from
    recipname text;
    allc integer[];      -- every country, for the world less some
    tp record;
    showsub boolean := true;     -- the recipient sees sub-publishers
    assoc integer[] := '{}';     -- its associated sub-publishers, seen always
    replaceadm integer;          -- the holder that takes the last administrator's place
    collectac boolean := false;  -- publishers collect the creators' mechanical share
    known boolean;
BEGIN
    IF works IS NULL OR btrim(works) IN ('', '{}') THEN
        RETURN;
    END IF;
    ids := CASE WHEN btrim(works) LIKE '{%' THEN works::integer[] ELSE ARRAY[btrim(works)::integer] END;
    SELECT t.idterritoire, t.idcountrygroup, t.viewsubpublishers, t.catexpidadsousedlist,
           t.catexpreplacelastadmwithidad, t.catexpcollectacmechshares, t.catexpignoreterritories
    INTO tp FROM thirdparty t WHERE t.idthirdparty = findcontracts2.idthirdparty;
    known := FOUND;
    IF known THEN
        showsub := COALESCE(tp.viewsubpublishers, false);
        assoc := ARRAY(SELECT m::integer FROM regexp_split_to_table(COALESCE(tp.catexpidadsousedlist, ''), '[^0-9]+') m
                       WHERE m <> '' AND length(m) <= 9);
        IF EXISTS (SELECT 1 FROM ad a WHERE a.idad = tp.catexpreplacelastadmwithidad) THEN
            replaceadm := tp.catexpreplacelastadmwithidad;
        END IF;
        collectac := COALESCE(tp.catexpcollectacmechshares, false);
    END IF;
    IF known AND NOT COALESCE(tp.catexpignoreterritories, false) THEN
        IF tp.idcountrygroup IS NOT NULL
           AND EXISTS (SELECT 1 FROM countrygroups g WHERE g.idcountrygroup = tp.idcountrygroup) THEN
            recip := countrygroup_countries(tp.idcountrygroup);
            recipgroup := tp.idcountrygroup;
        ELSIF tp.idterritoire IS NOT NULL THEN
            recip := tis_countries((SELECT te.tisn FROM territoires te WHERE te.idterritoire = tp.idterritoire));
        END IF;
    END IF;
    IF recipgroup IS NOT NULL THEN
        recipname := (SELECT g.name FROM countrygroups g WHERE g.idcountrygroup = recipgroup);
    END IF;
    recipname := COALESCE(recipname, tis_names(recip));
    IF recip IS NULL THEN
        allc := tis_allcountries();
    END IF;

    RETURN QUERY
    WITH
    stored AS (
        SELECT c.idcopyright AS k, c.idoeu,
               CASE WHEN c.lettrage IS NULL THEN '' WHEN c.lettrage IN ('A', 'B', 'C', 'D') THEN c.lettrage::text
                    ELSE COALESCE(NULLIF(btrim(c.lettrage), ''), '') END AS ch, c.idad,
               c.role::text AS role, COALESCE(c.iscontrolled, false) AS ctrl,
               COALESCE(c.iscoedmanager, false) AS manager, c.perfowned AS po, c.mechowned AS mo,
               c.syncowned AS so, c.perfcoll AS pc, c.mechcoll AS mc, c.synccoll AS sc, c.idcg, c.tisn, c.parent,
               -- the roles as the program writes them are told apart without upper(),
               -- which costs much more than a comparison
               CASE c.role WHEN 'A' THEN 1 WHEN 'C' THEN 1 WHEN 'CA' THEN 1 WHEN 'E' THEN 2 WHEN 'SE' THEN 3
                    WHEN 'AC' THEN 1 WHEN 'AD' THEN 1 WHEN 'AR' THEN 1 WHEN 'CE' THEN 2 WHEN 'ES' THEN 3
                    WHEN 'ADM' THEN 3
                    ELSE CASE WHEN upper(c.role) IN ('SE', 'ES', 'ADM') THEN 3
                              WHEN upper(c.role) IN ('E', 'CE', 'XE') THEN 2 ELSE 1 END END AS lvl,
               CASE c.role WHEN 'A' THEN true WHEN 'C' THEN true WHEN 'CA' THEN true WHEN 'E' THEN false
                    WHEN 'SE' THEN false
                    ELSE upper(c.role) IN ('A', 'C', 'CA', 'AC', 'AD', 'AR', 'XA', 'XC') END AS creator,
               CASE c.role WHEN 'SE' THEN true WHEN 'A' THEN false WHEN 'C' THEN false WHEN 'CA' THEN false
                    WHEN 'E' THEN false ELSE upper(c.role) = 'SE' END AS sub
        FROM copyrightad c
        WHERE c.idoeu = ANY (ids)
    ),
    agr AS (   -- general agreements in force
        SELECT e.idcg, e.code, e.cwr_agreementtype, e.idadcedant AS assignor, e.idadcessionnaire AS assignee,
               e.shareperf, e.sharemech, e.ratioperf, e.ratiomech, e.idcountrygroup
        FROM extcg e
        WHERE COALESCE(e.isactive, true)
          AND (e.datedebut IS NULL OR e.datedebut <= current_date)
          AND (e.datedefin IS NULL OR e.datedefin >= current_date)
    ),
    -- Sub-chains with a row for a territory, a sub-publisher, or a
    -- publisher naming a general agreement are resolved country by country;
    -- all the others hold as stored, on the recipient's whole territory.
    chains AS (
        SELECT s.idoeu, s.ch, max(s.lvl) AS toplvl,
               (count(*) FILTER (WHERE s.creator))::integer AS nbac,
               bool_or(s.lvl = 1)::integer AS h1, bool_or(s.lvl = 2)::integer AS h2,
               bool_or(s.tisn IS NOT NULL OR s.lvl = 3 OR (s.lvl = 2 AND s.idcg IS NOT NULL)) AS complex
        FROM stored s
        GROUP BY s.idoeu, s.ch
    ),
    plain AS (
        SELECT s.k, s.idoeu, s.ch, s.idad, s.role, s.ctrl, s.po, s.mo, s.so, s.pc AS rpc, s.mc AS rmc,
               s.sc AS rsc, s.idcg, s.parent, s.lvl, c.nbac, false AS err, s.lvl = c.toplvl AS last,
               '{2136}'::text AS terr, 'WORLD'::text AS tname, NULL::integer AS grp, NULL::integer AS fromholder,
               s.po AS opo, s.mo AS omo, s.so AS oso,
               CASE s.lvl WHEN 1 THEN 1 WHEN 2 THEN 1 + c.h1 ELSE 1 + c.h1 + c.h2 END AS level
        FROM stored s JOIN chains c ON c.idoeu = s.idoeu AND c.ch = s.ch
        WHERE NOT c.complex
    ),
    cstored AS (   -- the rows of the sub-chains resolved country by country
        SELECT s.* FROM stored s JOIN chains c ON c.idoeu = s.idoeu AND c.ch = s.ch
        WHERE c.complex
    ),
    par AS (   -- holders of the rows named as parents
        SELECT s.k, s.idad, s.lvl FROM stored s
        WHERE s.k IN (SELECT q.parent FROM stored q WHERE q.parent IS NOT NULL)
    ),
    agrs AS (   -- the agreements that may add a sub-publisher, with their countries
        SELECT g.*, tis_names(g.s) AS sname
        FROM (SELECT a.*, CASE WHEN a.idcountrygroup IS NULL THEN NULL
                               ELSE countrygroup_countries(a.idcountrygroup) END AS s
              FROM agr a
              WHERE a.idcg IN (SELECT p.idcg FROM cstored p WHERE p.lvl = 2 AND p.ctrl)) g
    ),
    terr AS (   -- each territory code of the rows, once, with the short name of its countries
        SELECT t.*, tis_names(t.s) AS sname
        FROM (SELECT d.tisn, chain_territory(d.tisn) AS s,
                     EXISTS (SELECT 1 FROM countrygroups g WHERE g.idcountrygroup = d.tisn)
                     AND NOT EXISTS (SELECT 1 FROM territoires te WHERE te.tisn = d.tisn AND NOT te.isobsolete) AS isgroup
              FROM (SELECT DISTINCT s.tisn FROM cstored s WHERE s.tisn IS NOT NULL) d) t
    ),
    -- The links of those sub-chains, and the sub-publishers that agreements
    -- add; the sub-publishers the recipient does not see are left out, and
    -- their publishers collect in their place.
    links AS (
        SELECT s.k, s.idoeu, s.ch, s.idad, s.role, s.ctrl, s.manager, s.po, s.mo, s.so, s.pc, s.mc,
               s.sc, s.idcg, s.parent, s.lvl, s.creator, t.s, t.sname, CASE WHEN t.isgroup THEN s.tisn END AS grp
        FROM cstored s
        LEFT JOIN terr t ON t.tisn = s.tisn
        WHERE showsub OR NOT s.sub OR s.idad = ANY (assoc)
        UNION ALL
        SELECT -p.k, p.idoeu, p.ch, a.assignee, 'SE', p.ctrl, false, 0, 0, 0,
               a.shareperf * COALESCE(a.ratioperf, 100) / 100, a.sharemech * COALESCE(a.ratiomech, 100) / 100, 0,
               a.idcg, p.k, 3, false, a.s, a.sname, a.idcountrygroup
        FROM cstored p JOIN agrs a ON a.idcg = p.idcg
        WHERE p.lvl = 2 AND p.ctrl AND a.assignee IS NOT NULL AND a.assignor = p.idad
          AND (showsub OR a.assignee = ANY (assoc))
          AND NOT EXISTS (SELECT 1 FROM cstored q WHERE q.idoeu = p.idoeu AND q.ch = p.ch AND q.lvl = 3
                          AND q.idad = a.assignee)
    ),
    cx AS (   -- the links that hold somewhere in the recipient's territory
        SELECT l.* FROM links l WHERE l.s IS NULL OR recip IS NULL OR l.s && recip
    ),
    cxchains AS (
        SELECT x.idoeu, x.ch,
               (count(*) FILTER (WHERE x.creator))::integer AS nbac,
               bool_or(x.lvl = 1)::integer AS h1, bool_or(x.lvl = 2)::integer AS h2
        FROM cx x GROUP BY x.idoeu, x.ch
    ),
    -- Regions: each country that a row of the sub-chain names (within the
    -- recipient's territory), and the rest of the recipient's territory
    -- (region 0) where only the world rows hold.
    interest AS (
        SELECT x.idoeu, x.ch, array_agg(DISTINCT u.c ORDER BY u.c) AS ks
        FROM cx x CROSS JOIN LATERAL unnest(x.s) u(c)
        WHERE recip IS NULL OR u.c = ANY (recip)
        GROUP BY x.idoeu, x.ch
    ),
    regions AS (
        SELECT i.idoeu, i.ch, u.c AS reg FROM interest i CROSS JOIN LATERAL unnest(i.ks) u(c)
        UNION ALL
        SELECT c.idoeu, c.ch, 0
        FROM cxchains c LEFT JOIN interest i ON i.idoeu = c.idoeu AND i.ch = c.ch
        WHERE recip IS NULL OR EXISTS (SELECT 1 FROM unnest(recip) x WHERE NOT x = ANY (COALESCE(i.ks, '{}')))
    ),
    covered AS (
        SELECT x.*, g.reg FROM cx x JOIN regions g ON g.idoeu = x.idoeu AND g.ch = x.ch
        WHERE x.s IS NULL OR g.reg = ANY (x.s)
    ),
    applied AS (   -- a narrower row of the same holder and role replaces a wider one
        SELECT v.* FROM covered v
        WHERE NOT EXISTS (SELECT 1 FROM covered o
                          WHERE o.idoeu = v.idoeu AND o.ch = v.ch AND o.reg = v.reg
                            AND COALESCE(o.idad, -1) = COALESCE(v.idad, -1) AND COALESCE(o.role, '') = COALESCE(v.role, '')
                            AND o.s IS NOT NULL AND (v.s IS NULL OR (o.s <@ v.s AND NOT v.s <@ o.s)))
    ),
    defpub AS (
        SELECT DISTINCT ON (x.idoeu, x.ch) x.idoeu, x.ch, x.idad
        FROM cx x WHERE x.lvl = 2 AND x.k > 0
        ORDER BY x.idoeu, x.ch, x.manager DESC, x.k
    ),
    pubs AS (   -- the publisher rows a sub-publisher may name as its parent
        SELECT p.k, p.idad FROM cstored p WHERE p.lvl = 2
        UNION
        SELECT p.k, p.idad FROM par p WHERE p.lvl = 2
    ),
    subof AS (   -- the publisher each sub-publisher descends from
        SELECT x.k, COALESCE(p.idad, d.idad) AS fromholder
        FROM cx x
        LEFT JOIN pubs p ON p.k = x.parent
        LEFT JOIN defpub d ON d.idoeu = x.idoeu AND d.ch = x.ch
        WHERE x.lvl = 3
    ),
    taken AS (
        SELECT a.idoeu, a.ch, a.reg, f.fromholder AS holder, sum(COALESCE(a.pc, 0)) AS tp,
               sum(COALESCE(a.mc, 0)) AS tm, sum(COALESCE(a.sc, 0)) AS ts
        FROM applied a JOIN subof f ON f.k = a.k
        GROUP BY a.idoeu, a.ch, a.reg, f.fromholder
    ),
    held AS (
        SELECT a.idoeu, a.ch, a.reg, a.idad AS holder, sum(COALESCE(a.pc, 0)) AS hp,
               sum(COALESCE(a.mc, 0)) AS hm, sum(COALESCE(a.sc, 0)) AS hs
        FROM applied a WHERE a.lvl = 2
        GROUP BY a.idoeu, a.ch, a.reg, a.idad
    ),
    resolved AS (
        SELECT a.k, a.reg,
               CASE WHEN a.lvl = 2 AND t.holder IS NOT NULL
                    THEN round((a.pc * CASE WHEN t.tp <= 0 THEN 1 WHEN h.hp <= 0 THEN 0
                                            ELSE greatest(h.hp - t.tp, 0) / h.hp END)::numeric, 6)::double precision
                    ELSE a.pc END AS rpc,
               CASE WHEN a.lvl = 2 AND t.holder IS NOT NULL
                    THEN round((a.mc * CASE WHEN t.tm <= 0 THEN 1 WHEN h.hm <= 0 THEN 0
                                            ELSE greatest(h.hm - t.tm, 0) / h.hm END)::numeric, 6)::double precision
                    ELSE a.mc END AS rmc,
               CASE WHEN a.lvl = 2 AND t.holder IS NOT NULL
                    THEN round((a.sc * CASE WHEN t.ts <= 0 THEN 1 WHEN h.hs <= 0 THEN 0
                                            ELSE greatest(h.hs - t.ts, 0) / h.hs END)::numeric, 6)::double precision
                    ELSE a.sc END AS rsc,
               CASE WHEN a.lvl = 2 THEN COALESCE(t.tp > h.hp + 1e-9 OR t.tm > h.hm + 1e-9 OR t.ts > h.hs + 1e-9, false)
                    WHEN a.lvl = 3 THEN h3.holder IS NULL
                                        OR t3.tp > h3.hp + 1e-9 OR t3.tm > h3.hm + 1e-9 OR t3.ts > h3.hs + 1e-9
                    ELSE false END AS err,
               a.lvl = max(a.lvl) OVER (PARTITION BY a.idoeu, a.ch, a.reg) AS last
        FROM applied a
        LEFT JOIN taken t ON a.lvl = 2 AND t.idoeu = a.idoeu AND t.ch = a.ch AND t.reg = a.reg AND t.holder = a.idad
        LEFT JOIN held h ON a.lvl = 2 AND h.idoeu = a.idoeu AND h.ch = a.ch AND h.reg = a.reg AND h.holder = a.idad
        LEFT JOIN subof f ON a.lvl = 3 AND f.k = a.k
        LEFT JOIN taken t3 ON t3.idoeu = a.idoeu AND t3.ch = a.ch AND t3.reg = a.reg AND t3.holder = f.fromholder
        LEFT JOIN held h3 ON h3.idoeu = a.idoeu AND h3.ch = a.ch AND h3.reg = a.reg AND h3.holder = f.fromholder
    ),
    pieces AS (   -- the countries where a link resolves alike, together
        SELECT r.k, r.rpc, r.rmc, r.rsc, r.err, r.last,
               COALESCE(array_agg(r.reg ORDER BY r.reg) FILTER (WHERE r.reg <> 0), '{}') AS regs,
               bool_or(r.reg = 0) AS rest, count(*) AS nregs, count(*) OVER (PARTITION BY r.k) AS npieces
        FROM resolved r
        GROUP BY r.k, r.rpc, r.rmc, r.rsc, r.err, r.last
    ),
    coverage AS (
        SELECT v.k, count(*) AS ncovered FROM covered v GROUP BY v.k
    ),
    piecesof AS (
        SELECT p.*, x.idoeu, x.ch, x.idad, x.role, x.ctrl, x.po, x.mo, x.so, x.idcg, x.parent, x.lvl, x.grp, x.s,
               x.sname,
               -- a link that holds as stored wherever its territory meets the recipient's
               (p.npieces = 1 AND p.nregs = g.ncovered AND p.rpc IS NOT DISTINCT FROM x.pc
                AND p.rmc IS NOT DISTINCT FROM x.mc AND p.rsc IS NOT DISTINCT FROM x.sc) AS whole,
               COALESCE(i.ks, '{}') AS ks
        FROM pieces p JOIN cx x ON x.k = p.k
        JOIN coverage g ON g.k = p.k
        LEFT JOIN interest i ON i.idoeu = x.idoeu AND i.ch = x.ch
    ),
    shapes AS MATERIALIZED (   -- the territory of a piece and the countries its rest leaves out, once per shape
        SELECT d.rest, d.regs, d.ks,
               CASE WHEN NOT d.rest THEN d.regs
                    WHEN recip IS NOT NULL
                        THEN ARRAY(SELECT DISTINCT y FROM unnest(recip || d.regs) y
                                   WHERE y = ANY (d.regs) OR NOT y = ANY (d.ks) ORDER BY y)
                    WHEN d.ks <@ d.regs THEN NULL
                    ELSE ARRAY(SELECT y FROM unnest(allc) y
                               WHERE y = ANY (d.regs) OR NOT y = ANY (d.ks) ORDER BY y) END AS terr,
               ARRAY(SELECT y FROM unnest(d.ks) y WHERE NOT y = ANY (d.regs) ORDER BY y) AS excluded
        FROM (SELECT DISTINCT p.rest, p.regs, p.ks FROM piecesof p) d
    ),
    shapenames AS MATERIALIZED (   -- with the short names of those territories
        SELECT h.*, tis_names(h.terr) AS tname, tis_names(h.excluded) AS xname FROM shapes h
    ),
    piecesterr AS (
        SELECT p.*, sh.terr, sh.excluded, sh.tname, sh.xname
        FROM piecesof p JOIN shapenames sh ON sh.rest = p.rest AND sh.regs = p.regs AND sh.ks = p.ks
    ),
    linkowned AS (   -- the owned shares of a link: those of all its rows
        SELECT l.idoeu, l.ch, COALESCE(l.idad, -1) AS idad, COALESCE(l.role, '') AS role, sum(l.po) AS po,
               sum(l.mo) AS mo, sum(l.so) AS so
        FROM links l GROUP BY l.idoeu, l.ch, COALESCE(l.idad, -1), COALESCE(l.role, '')
    ),
    complexout AS (
        SELECT p.k, p.idoeu, p.ch, p.idad, p.role, p.ctrl, p.po, p.mo, p.so, p.rpc, p.rmc, p.rsc, p.idcg, p.parent,
               p.lvl, c.nbac, p.err, p.last,
               CASE WHEN p.whole THEN COALESCE(p.s::text, '{2136}') ELSE COALESCE(p.terr::text, '{2136}') END,
               CASE WHEN p.whole AND p.s IS NULL THEN 'WORLD'
                    WHEN p.whole AND p.grp IS NOT NULL
                        THEN (SELECT g.name FROM countrygroups g WHERE g.idcountrygroup = p.grp)
                    WHEN p.whole THEN p.sname
                    WHEN p.terr IS NULL THEN 'WORLD'
                    WHEN p.rest AND recip IS NULL THEN 'WORLD excl. ' || p.xname
                    WHEN recipgroup IS NOT NULL AND p.terr = recip THEN recipname
                    ELSE p.tname END,
               CASE WHEN p.whole THEN p.grp WHEN recipgroup IS NOT NULL AND p.terr = recip THEN recipgroup END,
               f.fromholder,
               -- the link's owned shares go with one of its pieces: the one holding the rest
               -- of the territory, else the one of the lowest country
               CASE WHEN p.rn = 1 THEN lo.po ELSE 0 END, CASE WHEN p.rn = 1 THEN lo.mo ELSE 0 END,
               CASE WHEN p.rn = 1 THEN lo.so ELSE 0 END,
               CASE p.lvl WHEN 1 THEN 1 WHEN 2 THEN 1 + c.h1 ELSE 1 + c.h1 + c.h2 END
        FROM (SELECT p.*, row_number() OVER (PARTITION BY p.idoeu, p.ch, COALESCE(p.idad, -1), COALESCE(p.role, '')
                                             ORDER BY p.rest DESC, p.regs[1] NULLS FIRST, p.k) AS rn
              FROM piecesterr p
              WHERE p.whole OR p.terr IS NULL OR cardinality(p.terr) > 0) p
        JOIN cxchains c ON c.idoeu = p.idoeu AND c.ch = p.ch
        JOIN linkowned lo ON lo.idoeu = p.idoeu AND lo.ch = p.ch AND lo.idad = COALESCE(p.idad, -1)
                         AND lo.role = COALESCE(p.role, '')
        LEFT JOIN subof f ON f.k = p.k
    ),
    outrows AS (
        SELECT * FROM plain
        UNION ALL
        SELECT * FROM complexout
    ),
    sprdnames AS (
        SELECT sp.name, min(sp.idsprd) AS idsprd FROM sprd sp WHERE sp.name IS NOT NULL GROUP BY sp.name
    ),
    holders AS MATERIALIZED (   -- looked up once per holder, not once per link
        SELECT a.idad, COALESCE(NULLIF(btrim(a.externalname), ''), a.nom)::text AS fullname, a.lastname::text AS lastname,
               a.firstname::text AS firstname, a.codeipi::text AS codeipi, COALESCE(a.isunknown, false) AS isunknown,
               COALESCE(cl.is_us, false) AS is_us, sde.idsprd AS idsprdde, sdr.idsprd AS idsprddr
        FROM ad a
        LEFT JOIN clients cl ON cl.idclient = a.idclient
        LEFT JOIN sprdnames sde ON sde.name = a.societede
        LEFT JOIN sprdnames sdr ON sdr.name = a.societedr
    ),
    ctr AS (   -- per work and holder, the contract of the highest level through the work's groups
        SELECT DISTINCT ON (og.idoeu, ca.idad) og.idoeu, ca.idad, ct.idcontrat, ct.idtypecontrat
        FROM oegroupes og
        JOIN groupes g ON g.idgroupe = og.idgroupe
        JOIN contrats ct ON ct.idcontrat = g.idcontrat
        JOIN ctract ca ON ca.idcontrat = ct.idcontrat
        WHERE og.idoeu IN (SELECT unnest(ids)) AND ca.idad IS NOT NULL AND COALESCE(ct.isactive, true)
        ORDER BY og.idoeu, ca.idad, ct.etage DESC, ct.idcontrat
    ),
    lastadm AS (   -- the last administrator of each sub-chain, when the recipient has it replaced
        SELECT s.k FROM stored s
        WHERE replaceadm IS NOT NULL AND upper(s.role) = 'ADM'
          AND NOT EXISTS (SELECT 1 FROM stored q WHERE q.idoeu = s.idoeu AND q.ch = s.ch AND q.parent = s.k
                          AND upper(q.role) = 'ADM')
    ),
    acpub AS (   -- when the publishers collect the creators' mechanical share: the one of each sub-chain
        SELECT DISTINCT ON (s.idoeu, s.ch) s.idoeu, s.ch, s.idad, s.role FROM stored s
        WHERE collectac AND s.lvl = 2 AND s.ctrl
        ORDER BY s.idoeu, s.ch, s.manager DESC, s.k
    ),
    acmech AS (
        SELECT s.idoeu, s.ch, sum(COALESCE(s.mc, 0)) AS m
        FROM stored s JOIN acpub p ON p.idoeu = s.idoeu AND p.ch = s.ch
        WHERE s.creator GROUP BY s.idoeu, s.ch
    ),
    acmove AS (   -- the creators give it up; one row of that publisher per territory code takes it
        SELECT s.k, false AS take, 0::double precision AS m
        FROM stored s JOIN acmech a ON a.idoeu = s.idoeu AND a.ch = s.ch
        WHERE s.creator
        UNION ALL
        SELECT * FROM (SELECT DISTINCT ON (s.idoeu, s.ch, s.tisn) s.k, true, a.m
                       FROM stored s
                       JOIN acpub p ON p.idoeu = s.idoeu AND p.ch = s.ch AND p.idad = s.idad AND p.role = s.role
                       JOIN acmech a ON a.idoeu = s.idoeu AND a.ch = s.ch
                       ORDER BY s.idoeu, s.ch, s.tisn, s.k) t
    )
    SELECT o.rownum,
           o.idoeu, NULLIF(o.ch, ''),
           CASE WHEN o.lvl = 3 THEN COALESCE(o.fromholder, o.idad) ELSE o.idad END,
           COALESCE(o.fromholder, pr.idad, -1), o.holder, COALESCE(o.fromholder, pr.idad, -1), o.level,
           o.opo, o.omo, o.oso, o.po, o.mo, o.so,
           o.ctrl, o.role, h.fullname, h.lastname, h.firstname, h.codeipi,
           COALESCE(ro.type, CASE WHEN o.lvl = 1 THEN 'A' ELSE 'E' END)::text,
           COALESCE(h.isunknown, false), COALESCE(h.is_us, false), ct.idcontrat, ct.idtypecontrat,
           o.terr, CASE WHEN o.grp IS NOT NULL THEN o.grp WHEN o.terr = '{2136}' THEN -1 ELSE 0 END,
           h.idsprdde, h.idsprddr, o.tname,
           ag.code::text, ag.cwr_agreementtype::text,
           o.err, COALESCE(o.rpc, 0) > 0 OR COALESCE(o.mcoll, 0) > 0 OR COALESCE(o.rsc, 0) > 0, o.last,
           o.rpc, o.mcoll, o.rsc, o.nbac
    FROM (SELECT row_number() OVER () AS rownum, x.*,   -- numbered while still narrow
                 CASE WHEN la.k IS NOT NULL THEN replaceadm ELSE x.idad END AS holder,
                 CASE WHEN am.k IS NULL THEN x.rmc WHEN am.take THEN COALESCE(x.rmc, 0) + am.m ELSE 0 END AS mcoll
          FROM outrows x
          LEFT JOIN lastadm la ON la.k = x.k
          LEFT JOIN acmove am ON am.k = x.k) o
    LEFT JOIN holders h ON h.idad = o.holder
    LEFT JOIN roles ro ON ro.role = o.role
    LEFT JOIN agr ag ON ag.idcg = o.idcg
    LEFT JOIN par pr ON pr.k = o.parent AND o.lvl < 3
    LEFT JOIN ctr ct ON ct.idoeu = o.idoeu AND ct.idad = o.holder;
END $$;

-- Import keys written as an integer-array literal ("{12,15}"), as the
-- windows send them.
CREATE OR REPLACE FUNCTION import_keys(keys text) RETURNS integer[]
    LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF keys IS NULL OR btrim(keys) !~ '^\{\s*([0-9]{1,9}\s*(,\s*[0-9]{1,9}\s*)*)?\}$' THEN
        RAISE EXCEPTION 'import keys: "%" is not a list of keys', keys;
    END IF;
    RETURN keys::integer[];
END $$;

-- A title or a list of authors as the matching of royalty lines compares
-- them: accents taken off (unaccent: "é" -> "e", "Œ" -> "OE", "ß" -> "ss"),
-- letters in lower case, and everything but letters and digits dropped
-- (blanks, apostrophes, punctuation), so that "Ça plane pour moi !" and
-- "CA PLANE POUR MOI" compare equal. NULL reads as the empty text.
CREATE OR REPLACE FUNCTION matchingkey(t text) RETURNS text
    LANGUAGE sql IMMUTABLE PARALLEL SAFE SET search_path FROM CURRENT AS
$$ SELECT regexp_replace(lower(unaccent(COALESCE(t, ''))), '[^a-z0-9]+', '', 'g') $$;

-- Matches the unmatched royalty lines of the imports (lines without a work)
-- to works, in this order, each step only on the lines still unmatched:
--   1. the line's first code (code, codetype), then its second (code2,
--      codetype2), then its third (code3, codetype3), each sought among the
--      work codes (codesoeuvres) of the same type with the same code,
--      exactly (case and blanks count); a code of type "internal" is the
--      payer's own numbering and is sought only among the codes of the
--      line's payer (idthirdparty), any other type whatever the payer;
--   2. lines that no code matched: their title (cut to 100 characters) and
--      authors (cut to 50) against the title-and-authors codes ("T+A")
--      learnt for the line's payer, both compared through matchingkey
--      (accents, case, blanks and punctuation ignored); a line without a
--      title is not matched this way.
-- When several code rows fit, the oldest (lowest idcodeoeuvre) wins, so a
-- line is matched to one work only; idoeu and idcodeoeuvre are set
-- together. Codes that belong to no work are ignored. Returns the number
-- of lines matched.
CREATE OR REPLACE FUNCTION automatchworks(keys text) RETURNS integer
    LANGUAGE plpgsql AS $$
DECLARE
    ids integer[] := import_keys(keys);
    n integer := 0;
    k integer;
BEGIN
    FOR slot IN 1 .. 3 LOOP
        -- one code row per type and code (and payer, for "internal"), so
        -- that every line joins one row at most
        EXECUTE format($q$
            UPDATE rights r SET idoeu = c.idoeu, idcodeoeuvre = c.idcodeoeuvre
            FROM (SELECT DISTINCT ON (x.codetype, x.code, CASE WHEN x.codetype = 'internal' THEN x.idthirdparty END)
                         x.codetype, x.code, x.idthirdparty, x.idoeu, x.idcodeoeuvre
                  FROM codesoeuvres x
                  WHERE x.idoeu IS NOT NULL AND x.code <> '' AND x.codetype IS NOT NULL
                  ORDER BY x.codetype, x.code, CASE WHEN x.codetype = 'internal' THEN x.idthirdparty END,
                           x.idcodeoeuvre) c
            WHERE r.idimport = ANY ($1) AND r.idoeu IS NULL
              AND c.code = r.%1$I AND c.codetype = r.%2$I
              AND (c.codetype <> 'internal' OR c.idthirdparty = r.idthirdparty)$q$,
            CASE slot WHEN 1 THEN 'code' WHEN 2 THEN 'code2' ELSE 'code3' END,
            CASE slot WHEN 1 THEN 'codetype' WHEN 2 THEN 'codetype2' ELSE 'codetype3' END)
        USING ids;
        GET DIAGNOSTICS k = ROW_COUNT;
        n := n + k;
    END LOOP;
    UPDATE rights r SET idoeu = c.idoeu, idcodeoeuvre = c.idcodeoeuvre
    FROM (SELECT DISTINCT ON (x.idthirdparty, matchingkey(x.titre), matchingkey(x.auteur))
                 x.idthirdparty, matchingkey(x.titre) AS tkey, matchingkey(x.auteur) AS akey, x.idoeu, x.idcodeoeuvre
          FROM codesoeuvres x
          WHERE x.codetype = 'T+A' AND x.idoeu IS NOT NULL AND matchingkey(x.titre) <> ''
          ORDER BY x.idthirdparty, matchingkey(x.titre), matchingkey(x.auteur), x.idcodeoeuvre) c
    WHERE r.idimport = ANY (ids) AND r.idoeu IS NULL
      AND c.idthirdparty = r.idthirdparty
      AND c.tkey = matchingkey(left(r.title, 100)) AND c.akey = matchingkey(left(r.authors, 50));
    GET DIAGNOSTICS k = ROW_COUNT;
    RETURN n + k;
END $$;

-- Gives the works of the matched lines of the imports the codes those lines
-- carry (each of the three slots with a code and a type) that the work does
-- not hold yet, marked with the line's import and payer. Returns the number
-- of codes added.
CREATE OR REPLACE FUNCTION createmissingcodes(keys text) RETURNS integer
    LANGUAGE plpgsql AS $$
DECLARE
    ids integer[] := import_keys(keys);
    n integer;
BEGIN
    INSERT INTO codesoeuvres (idoeu, codetype, code, titre, auteur, idthirdparty, idimport)
    SELECT DISTINCT ON (s.idoeu, s.codetype, s.code, CASE WHEN s.codetype = 'internal' THEN s.idthirdparty END)
           s.idoeu, s.codetype, s.code,
           left(s.title, 100), left(s.authors, 50), s.idthirdparty, s.idimport
    FROM (SELECT r.idright, r.idoeu, r.idimport, r.idthirdparty, r.title, r.authors, x.codetype, left(x.code, 40) AS code
          FROM rights r
          CROSS JOIN LATERAL (VALUES (r.codetype, r.code), (r.codetype2, r.code2), (r.codetype3, r.code3)) x (codetype, code)
          WHERE r.idimport = ANY (ids) AND r.idoeu IS NOT NULL
            AND btrim(COALESCE(x.code, '')) <> '' AND btrim(COALESCE(x.codetype, '')) <> '') s
    WHERE NOT EXISTS (SELECT 1 FROM codesoeuvres c
                      WHERE c.idoeu = s.idoeu AND c.codetype = s.codetype AND c.code = s.code
                        AND (s.codetype <> 'internal' OR c.idthirdparty IS NOT DISTINCT FROM s.idthirdparty))
    ORDER BY s.idoeu, s.codetype, s.code, CASE WHEN s.codetype = 'internal' THEN s.idthirdparty END, s.idright
    ON CONFLICT DO NOTHING;
    GET DIAGNOSTICS n = ROW_COUNT;
    RETURN n;
END $$;

-- Creates one work (marked with the import) for each distinct title,
-- authors and first code among the still unmatched lines of the imports
-- (no work, no songbook), gives it the line's codes and its title and
-- authors as learnt for the payer, and matches those lines to it. Returns
-- the number of works created.
CREATE OR REPLACE FUNCTION autocreateworks(keys text) RETURNS integer
    LANGUAGE plpgsql AS $$
DECLARE
    ids integer[] := import_keys(keys);
    g record;
    w integer;
    c integer;
    n integer := 0;
BEGIN
    FOR g IN SELECT r.idimport, r.idthirdparty, COALESCE(r.title, '') AS title, COALESCE(r.authors, '') AS authors,
                    COALESCE(r.code, '') AS code, COALESCE(r.codetype, '') AS codetype,
                    min(r.code2) AS code2, min(r.codetype2) AS codetype2, min(r.code3) AS code3, min(r.codetype3) AS codetype3
             FROM rights r
             WHERE r.idimport = ANY (ids) AND r.idoeu IS NULL AND r.id_recueil IS NULL
               AND btrim(COALESCE(r.songbook_text, '')) = ''
               AND (btrim(COALESCE(r.title, '')) <> '' OR btrim(COALESCE(r.code, '')) <> '')
             GROUP BY r.idimport, r.idthirdparty, COALESCE(r.title, ''), COALESCE(r.authors, ''),
                      COALESCE(r.code, ''), COALESCE(r.codetype, '')
             ORDER BY 1, 3, 4, 5 LOOP
        INSERT INTO oeu (titrelong, nomauteurs, idimport, idthirdparty)
        VALUES (left(g.title, 100), left(g.authors, 50), g.idimport, g.idthirdparty)
        RETURNING idoeu INTO w;
        n := n + 1;
        c := NULL;
        IF g.code <> '' AND g.codetype <> '' THEN
            INSERT INTO codesoeuvres (idoeu, codetype, code, titre, auteur, idthirdparty, idimport)
            VALUES (w, g.codetype, left(g.code, 40), left(g.title, 100), left(g.authors, 50), g.idthirdparty, g.idimport)
            RETURNING idcodeoeuvre INTO c;
        END IF;
        IF btrim(COALESCE(g.code2, '')) <> '' AND btrim(COALESCE(g.codetype2, '')) <> '' THEN
            INSERT INTO codesoeuvres (idoeu, codetype, code, titre, auteur, idthirdparty, idimport)
            VALUES (w, g.codetype2, left(g.code2, 40), left(g.title, 100), left(g.authors, 50), g.idthirdparty, g.idimport)
            ON CONFLICT DO NOTHING;
        END IF;
        IF btrim(COALESCE(g.code3, '')) <> '' AND btrim(COALESCE(g.codetype3, '')) <> '' THEN
            INSERT INTO codesoeuvres (idoeu, codetype, code, titre, auteur, idthirdparty, idimport)
            VALUES (w, g.codetype3, left(g.code3, 40), left(g.title, 100), left(g.authors, 50), g.idthirdparty, g.idimport)
            ON CONFLICT DO NOTHING;
        END IF;
        IF c IS NULL AND g.title <> '' THEN
            INSERT INTO codesoeuvres (idoeu, codetype, code, titre, auteur, idthirdparty, idimport)
            VALUES (w, 'T+A', '', left(g.title, 100), left(g.authors, 50), g.idthirdparty, g.idimport)
            RETURNING idcodeoeuvre INTO c;
        END IF;
        UPDATE rights r SET idoeu = w, idcodeoeuvre = c
        WHERE r.idimport = g.idimport AND r.idoeu IS NULL AND r.id_recueil IS NULL
          AND btrim(COALESCE(r.songbook_text, '')) = ''
          AND r.idthirdparty IS NOT DISTINCT FROM g.idthirdparty
          AND COALESCE(r.title, '') = g.title AND COALESCE(r.authors, '') = g.authors
          AND COALESCE(r.code, '') = g.code AND COALESCE(r.codetype, '') = g.codetype;
    END LOOP;
    RETURN n;
END $$;
